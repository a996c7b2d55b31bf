// Runs a program while this one holds a file open without sharing it, as
// a program that copies or edits the file may, and lets the file go once
// the program says that it waits:
//
//   hold_without_sharing FILE PROGRAM [ARGUMENT...]
//
// The file is opened first (it must exist), then the program is started
// with this one's standard input and output and its standard error through
// a pipe, which is passed on here. The file is let go at the first
// "waiting for" the program writes there, or after 50 seconds (within the
// minute a run waits). The exit status is the program's, or 125 when this
// one could not do its part.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// One argument as the program's command line takes it.
std::wstring quoted(const wchar_t* argument) {
  std::wstring text = L"\"";
  for (const wchar_t* at = argument; *at != L'\0'; ++at) {
    if (*at == L'"') text += L'\\';
    text += *at;
  }
  return text + L"\"";
}

// A copy of a standard handle that the program started inherits.
HANDLE inherited(DWORD which) {
  HANDLE copy = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(which), ::GetCurrentProcess(), &copy, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
  return copy;
}

int failed(const char* what) {
  std::fprintf(stderr, "hold_without_sharing: %s failed (error %lu)\n", what, ::GetLastError());
  return 125;
}

}  // namespace

int wmain(int count, wchar_t** arguments) {
  if (count < 3) {
    std::fprintf(stderr, "usage: hold_without_sharing FILE PROGRAM [ARGUMENT...]\n");
    return 125;
  }
  HANDLE held = ::CreateFileW(arguments[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return failed("opening the file");
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE error_read = nullptr;
  HANDLE error_write = nullptr;
  if (!::CreatePipe(&error_read, &error_write, &inheritable, 0)) return failed("making a pipe");
  ::SetHandleInformation(error_read, HANDLE_FLAG_INHERIT, 0);
  std::wstring command_line;
  for (int index = 2; index < count; ++index) {
    if (!command_line.empty()) command_line += L' ';
    command_line += quoted(arguments[index]);
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = inherited(STD_INPUT_HANDLE);
  start.hStdOutput = inherited(STD_OUTPUT_HANDLE);
  start.hStdError = error_write;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(arguments[2], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &started))
    return failed("starting the program");
  ::CloseHandle(error_write);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(50);
  std::string said;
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
    if (held != INVALID_HANDLE_VALUE &&
        (said.find("waiting for") != std::string::npos || std::chrono::steady_clock::now() >= give_up)) {
      ::CloseHandle(held);
      held = INVALID_HANDLE_VALUE;
    }
  }
  if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 125;
  ::GetExitCodeProcess(started.hProcess, &status);
  return static_cast<int>(status);
}
