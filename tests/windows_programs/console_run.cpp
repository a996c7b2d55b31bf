// Runs a program on this one's console and tells afterwards whether the
// program left the console as it found it (its mode and output code page):
//
//   console_run VERDICT end PROGRAM [ARGUMENT...]
//   console_run VERDICT interrupt FILE PROGRAM [ARGUMENT...]
//
// "end" lets the program run to its end; "interrupt" holds FILE open
// without sharing it and sends Ctrl-C to the console once the program says
// on standard error that it waits. Before the program starts the console
// is set as an older shell leaves it (no virtual-terminal mode, code page
// 437). Standard error of the program comes through a pipe and is passed
// on. The file VERDICT is then written with the program's exit status and
// whether the console was put back (the console itself is no place to
// read it back from):
//   status 0; console put back
// Exits 125 when the console or the program cannot be had.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::wstring quoted(const wchar_t* argument) {
  std::wstring text = L"\"";
  for (const wchar_t* at = argument; *at != L'\0'; ++at) {
    if (*at == L'"') text += L'\\';
    text += *at;
  }
  return text + L"\"";
}

HANDLE inherited(HANDLE handle) {
  HANDLE copy = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
  return copy;
}

BOOL WINAPI taken_by_the_program(DWORD) { return TRUE; }

int failed(const char* what) {
  std::fprintf(stderr, "console_run: %s failed (error %lu)\n", what, ::GetLastError());
  return 125;
}

}  // namespace

int wmain(int count, wchar_t** arguments) {
  const bool interrupt = count >= 5 && std::wcscmp(arguments[2], L"interrupt") == 0;
  const int first_word = interrupt ? 4 : 3;
  if (count <= first_word || (!interrupt && std::wcscmp(arguments[2], L"end") != 0)) {
    std::fprintf(stderr, "usage: console_run VERDICT end|interrupt [FILE] PROGRAM [ARGUMENT...]\n");
    return 125;
  }
  const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) return failed("finding the console");
  mode &= ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  if (!::SetConsoleMode(console, mode) || !::SetConsoleOutputCP(437)) return failed("setting the console");
  // Ctrl-C is for the program. (Ignoring it with no handler would be
  // inherited, and the program would never see it.)
  ::SetConsoleCtrlHandler(taken_by_the_program, TRUE);
  HANDLE held = INVALID_HANDLE_VALUE;
  if (interrupt) {
    held = ::CreateFileW(arguments[3], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return failed("opening the file");
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE error_read = nullptr;
  HANDLE error_write = nullptr;
  if (!::CreatePipe(&error_read, &error_write, &inheritable, 0)) return failed("making a pipe");
  ::SetHandleInformation(error_read, HANDLE_FLAG_INHERIT, 0);
  std::wstring command_line;
  for (int index = first_word; index < count; ++index) {
    if (!command_line.empty()) command_line += L' ';
    command_line += quoted(arguments[index]);
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = inherited(::GetStdHandle(STD_INPUT_HANDLE));
  start.hStdOutput = inherited(console);
  start.hStdError = error_write;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(arguments[first_word], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &started))
    return failed("starting the program");
  ::CloseHandle(error_write);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(50);
  std::string said;
  bool sent = false;
  for (;;) {
    DWORD waiting = 0;
    if (!::PeekNamedPipe(error_read, nullptr, 0, nullptr, &waiting, nullptr)) break;  // the program ended
    if (waiting > 0) {
      char bytes[4096];
      DWORD got = 0;
      if (!::ReadFile(error_read, bytes, sizeof bytes, &got, nullptr) || got == 0) break;
      said.append(bytes, got);
      std::fwrite(bytes, 1, got, stderr);
      std::fflush(stderr);
    } else {
      ::Sleep(10);
    }
    if (interrupt && !sent &&
        (said.find("waiting for") != std::string::npos || std::chrono::steady_clock::now() >= give_up)) {
      ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
      sent = true;
    }
  }
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 125;
  ::GetExitCodeProcess(started.hProcess, &status);
  if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
  DWORD mode_after = 0;
  ::GetConsoleMode(console, &mode_after);
  const bool put_back = mode_after == mode && ::GetConsoleOutputCP() == 437;
  FILE* const verdict = ::_wfopen(arguments[1], L"wb");
  if (verdict == nullptr) return failed("writing the verdict");
  std::fprintf(verdict, "status %lu; console %s\n", status, put_back ? "put back" : "left changed");
  std::fclose(verdict);
  return 0;
}
