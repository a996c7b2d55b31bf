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

#include <cstdio>
#include <cstring>

#include "windows_programs/watched_program.h"

namespace {

BOOL WINAPI taken_by_the_program(DWORD) { return TRUE; }

}  // namespace

int wmain(int count, wchar_t** arguments) {
  using namespace tervalis::testing;
  const bool interrupt = count >= 5 && std::wcscmp(arguments[2], L"interrupt") == 0;
  const int first_word = interrupt ? 4 : 3;
  if (count <= first_word || (!interrupt && std::wcscmp(arguments[2], L"end") != 0)) {
    std::fprintf(stderr, "usage: console_run VERDICT end|interrupt [FILE] PROGRAM [ARGUMENT...]\n");
    return 125;
  }
  const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) {
    return failed_step("console_run", "finding the console");
  }
  mode &= ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  if (!::SetConsoleMode(console, mode) || !::SetConsoleOutputCP(437)) {
    return failed_step("console_run", "setting the console");
  }
  // Ctrl-C is for the program. (Ignoring it with no handler would be
  // inherited, and the program would never see it.)
  ::SetConsoleCtrlHandler(taken_by_the_program, TRUE);
  HANDLE held = INVALID_HANDLE_VALUE;
  if (interrupt) {
    held = ::CreateFileW(arguments[3], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return failed_step("console_run", "opening the file");
  }
  const DWORD status =
      static_cast<DWORD>(run_watched("console_run", arguments + first_word, count - first_word, console, [interrupt] {
        if (interrupt) ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
      }));
  if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
  DWORD mode_after = 0;
  ::GetConsoleMode(console, &mode_after);
  const bool put_back = mode_after == mode && ::GetConsoleOutputCP() == 437;
  FILE* const verdict = ::_wfopen(arguments[1], L"wb");
  if (verdict == nullptr) return failed_step("console_run", "writing the verdict");
  std::fprintf(verdict, "status %lu; console %s\n", status, put_back ? "put back" : "left changed");
  std::fclose(verdict);
  return 0;
}
