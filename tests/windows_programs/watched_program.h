// Starting a program from the Windows test programs and watching what it
// says: its standard error comes through a pipe, is passed on to this
// program's, and is read for the line that says the run waits.
#ifndef TERVALIS_TESTS_WINDOWS_PROGRAMS_WATCHED_PROGRAM_H
#define TERVALIS_TESTS_WINDOWS_PROGRAMS_WATCHED_PROGRAM_H

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace tervalis::testing {

// One argument as a program's command line takes it.
inline std::wstring quoted_argument(const wchar_t* argument) {
  std::wstring text = L"\"";
  for (const wchar_t* at = argument; *at != L'\0'; ++at) {
    if (*at == L'"') text += L'\\';
    text += *at;
  }
  return text + L"\"";
}

// A copy of `handle` that a program started inherits.
inline HANDLE inheritable_copy(HANDLE handle) {
  HANDLE copy = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
  return copy;
}

// Says which step failed, for the program named `who`; 125, the status of
// a test program that could not do its part.
inline int failed_step(const char* who, const char* what) {
  std::fprintf(stderr, "%s: %s failed (error %lu)\n", who, what, ::GetLastError());
  return 125;
}

// Runs words[0] with the arguments words[1..count-1], this program's
// standard input and `output` as its standard output. `when_waiting` is
// called once, at the first "waiting for" on its standard error, or after
// 50 seconds (within the minute a run waits). The program's exit status,
// or 125 when it could not be started.
inline int run_watched(const char* who, wchar_t** words, int count, HANDLE output,
                       const std::function<void()>& when_waiting) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE error_read = nullptr;
  HANDLE error_write = nullptr;
  if (!::CreatePipe(&error_read, &error_write, &inheritable, 0)) return failed_step(who, "making a pipe");
  ::SetHandleInformation(error_read, HANDLE_FLAG_INHERIT, 0);
  std::wstring command_line;
  for (int index = 0; index < count; ++index) {
    if (!command_line.empty()) command_line += L' ';
    command_line += quoted_argument(words[index]);
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = inheritable_copy(::GetStdHandle(STD_INPUT_HANDLE));
  start.hStdOutput = inheritable_copy(output);
  start.hStdError = error_write;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(words[0], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &started))
    return failed_step(who, "starting the program");
  ::CloseHandle(error_write);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(50);
  std::string said;
  bool told = false;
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
    if (!told && (said.find("waiting for") != std::string::npos || std::chrono::steady_clock::now() >= give_up)) {
      told = true;
      when_waiting();
    }
  }
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 125;
  ::GetExitCodeProcess(started.hProcess, &status);
  return static_cast<int>(status);
}

}  // namespace tervalis::testing

#endif  // TERVALIS_TESTS_WINDOWS_PROGRAMS_WATCHED_PROGRAM_H
