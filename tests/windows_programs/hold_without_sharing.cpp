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

#include <cstdio>

#include "windows_programs/watched_program.h"

int wmain(int count, wchar_t** arguments) {
  using namespace tervalis::testing;
  if (count < 3) {
    std::fprintf(stderr, "usage: hold_without_sharing FILE PROGRAM [ARGUMENT...]\n");
    return 125;
  }
  HANDLE held = ::CreateFileW(arguments[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return failed_step("hold_without_sharing", "opening the file");
  const int status =
      run_watched("hold_without_sharing", arguments + 2, count - 2, ::GetStdHandle(STD_OUTPUT_HANDLE), [&held] {
        ::CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
      });
  if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
  return status;
}
