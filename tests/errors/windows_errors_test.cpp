// The Windows error codes as the file layer numbers them: each one through
// its errno value to the DOS error number, as a run on Windows reports it.
// The mapping is plain code, so it is tested on every system; Wine cannot
// show most of these (shares, drives not ready, printers), though it shows
// share modes and locks between opens (files/sharing_win32_test.cpp).
#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "errors/diagnostic.h"
#include "errors/dos_error.h"

namespace tervalis {
namespace {

struct windows_case {
  const char* what;
  unsigned long code;
  bool opening_for_reading;
  int dos_number;
};

TEST(WindowsErrors, EachCodeGivesTheDosNumberOfItsFailure) {
  const windows_case cases[] = {
      {"ERROR_FILE_NOT_FOUND, reading", 2, true, file_not_found},
      {"ERROR_FILE_NOT_FOUND, writing: the folder is missing", 2, false, path_not_found},
      {"ERROR_PATH_NOT_FOUND", 3, true, path_not_found},
      {"ERROR_BAD_NETPATH: no such server", 53, true, path_not_found},
      {"ERROR_BAD_NET_NAME: no such share", 67, true, path_not_found},
      {"ERROR_TOO_MANY_OPEN_FILES", 4, false, too_many_files},
      {"ERROR_ACCESS_DENIED", 5, false, path_file_access_error},
      {"ERROR_NETWORK_ACCESS_DENIED", 65, true, path_file_access_error},
      {"ERROR_SHARING_VIOLATION: another program holds it without sharing", 32, false, permission_denied},
      {"ERROR_SHARING_VIOLATION, reading", 32, true, permission_denied},
      {"ERROR_LOCK_VIOLATION", 33, true, permission_denied},
      {"ERROR_SHARING_BUFFER_EXCEEDED", 36, false, permission_denied},
      {"ERROR_USER_MAPPED_FILE: the cut part is mapped by another program", 1224, false, permission_denied},
      {"ERROR_BAD_PATHNAME", 161, true, path_not_found},
      {"ERROR_DIRECTORY: a file where a folder should be", 267, false, path_not_found},
      {"ERROR_CANT_ACCESS_FILE", 1920, true, path_file_access_error},
      {"ERROR_DEV_NOT_EXIST: the share's server is gone", 55, false, device_unavailable},
      {"ERROR_INVALID_PARAMETER", 87, true, bad_file_name},
      {"ERROR_WRITE_PROTECT", 19, false, permission_denied},
      {"ERROR_INVALID_DRIVE", 15, true, device_unavailable},
      {"ERROR_BAD_UNIT", 20, true, device_unavailable},
      {"ERROR_NOT_READY", 21, true, disk_not_ready},
      {"ERROR_NOT_DOS_DISK", 26, true, disk_media_error},
      {"ERROR_OUT_OF_PAPER", 28, false, out_of_paper},
      {"ERROR_WRITE_FAULT", 29, false, device_fault},
      {"ERROR_GEN_FAILURE", 31, false, device_io_error},
      {"ERROR_CRC, reading", 23, false, device_io_error},
      {"ERROR_HANDLE_DISK_FULL", 39, false, disk_full},
      {"ERROR_DISK_FULL", 112, false, disk_full},
      {"ERROR_INVALID_NAME", 123, true, bad_file_name},
      {"ERROR_FILENAME_EXCED_RANGE: too long even for \\\\?\\", 206, false, bad_file_name},
      {"ERROR_SEM_TIMEOUT", 121, true, device_timeout},
      {"an unknown code: a device failure", 9999, true, device_io_error},
  };
  for (const windows_case& each : cases) {
    SCOPED_TRACE(each.what);
    EXPECT_EQ(dos_error_for_errno(errno_for_windows_error(each.code), each.opening_for_reading), each.dos_number);
  }
}

// A failure the system has no errno for is told in words of its own, the
// others as the system tells them.
TEST(WindowsErrors, FailuresWithoutAnErrnoOfTheSystemAreToldInWords) {
  struct text_case {
    unsigned long code;
    std::string text;
  };
  const text_case cases[] = {
      {32, "another program holds it open without sharing it"},
      {1224, "another program has it mapped into its memory, so it cannot be cut"},
      {28, "the printer is out of paper"},
      {29, "the device failed to write"},
      {2, std::strerror(ENOENT)},
      {5, std::strerror(EACCES)},
  };
  for (const text_case& each : cases) {
    SCOPED_TRACE(each.code);
    EXPECT_EQ(system_error_text(errno_for_windows_error(each.code)), each.text);
  }
  // Linux's own errno for a drive not ready keeps the system's text.
#ifdef ENOMEDIUM
  EXPECT_EQ(system_error_text(drive_not_ready_errno), std::strerror(ENOMEDIUM));
#else
  EXPECT_EQ(system_error_text(drive_not_ready_errno), "the drive is not ready");
#endif
}

TEST(WindowsErrors, AFileHeldWithoutSharingIsNamedWithTheReasonAnd70) {
  error_context context;
  context.role = "report file";
  context.configuration_line = 7;
  context.name_as_written = "TERVALIS.PCB";
  context.system_error = errno_for_windows_error(32);
  EXPECT_EQ(describe_failure(dos_error_for_errno(context.system_error, false), context, ""),
            "report file \"TERVALIS.PCB\" (configuration line 7): another program holds it open without sharing it"
            " (error 70, Permission denied)");
}

}  // namespace
}  // namespace tervalis
