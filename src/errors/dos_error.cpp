#include "errors/dos_error.h"

#include <cerrno>
#include <cstring>

namespace tervalis {

std::string_view standard_error_text(int number) {
  switch (number) {
    case 5:
      return "Illegal function call";
    case 6:
      return "Overflow";
    case 11:
      return "Division by zero";
    case 13:
      return "Type mismatch";
    case 14:
      return "Out of string space";
    case 24:
      return "Device timeout";
    case 25:
      return "Device fault";
    case 27:
      return "Out of paper";
    case 52:
      return "Bad file name or number";
    case 53:
      return "File not found";
    case 54:
      return "Bad file mode";
    case 55:
      return "File already open";
    case 57:
      return "Device I/O error";
    case 61:
      return "Disk full";
    case 62:
      return "Input past end of file";
    case 64:
      return "Bad file name";
    case 67:
      return "Too many files";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 71:
      return "Disk not ready";
    case 72:
      return "Disk-media error";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

const char* dos_error::what() const noexcept {
  // Every text above is a string literal, so data() is NUL-terminated.
  return standard_error_text(number_).data();
}

void raise_error(int number) { throw dos_error(number); }

void raise_error(int number, std::string broken_rule) {
  error_context context;
  context.broken_rule = std::move(broken_rule);
  throw dos_error(number, std::move(context));
}

void raise_system_error(int number, int error_code) {
  error_context context;
  context.system_error = error_code;
  throw dos_error(number, std::move(context));
}

std::string system_error_text(int error_code) {
  switch (error_code) {
    case out_of_paper_errno:
      return "the printer is out of paper";
    case write_fault_errno:
      return "the device failed to write";
    case held_without_sharing_errno:
      return "another program holds it open without sharing it";
    case mapped_elsewhere_errno:
      return "another program has it mapped into its memory, so it cannot be cut";
    default:
      break;
  }
  // Where the system has no errno for them, the values are this program's.
  if (error_code == drive_not_ready_errno && drive_not_ready_errno > 4000) return "the drive is not ready";
  if (error_code == unknown_media_errno && unknown_media_errno > 4000) return "the disk's format is not known";
  return std::strerror(error_code);
}

int errno_for_windows_error(unsigned long code) {
  switch (code) {
    case 2:   // ERROR_FILE_NOT_FOUND
    case 18:  // ERROR_NO_MORE_FILES
      return ENOENT;
    case 3:    // ERROR_PATH_NOT_FOUND
    case 53:   // ERROR_BAD_NETPATH
    case 67:   // ERROR_BAD_NET_NAME
    case 161:  // ERROR_BAD_PATHNAME
    case 267:  // ERROR_DIRECTORY
      return ENOTDIR;
    case 4:  // ERROR_TOO_MANY_OPEN_FILES
      return EMFILE;
    case 5:     // ERROR_ACCESS_DENIED
    case 65:    // ERROR_NETWORK_ACCESS_DENIED
    case 1920:  // ERROR_CANT_ACCESS_FILE
      return EACCES;
    case 6:  // ERROR_INVALID_HANDLE
      return EBADF;
    case 8:   // ERROR_NOT_ENOUGH_MEMORY
    case 14:  // ERROR_OUTOFMEMORY
      return ENOMEM;
    case 15:  // ERROR_INVALID_DRIVE
    case 20:  // ERROR_BAD_UNIT
    case 55:  // ERROR_DEV_NOT_EXIST
      return ENODEV;
    case 19:  // ERROR_WRITE_PROTECT
      return EROFS;
    case 21:  // ERROR_NOT_READY
      return drive_not_ready_errno;
    case 26:  // ERROR_NOT_DOS_DISK
      return unknown_media_errno;
    case 28:  // ERROR_OUT_OF_PAPER
      return out_of_paper_errno;
    case 29:  // ERROR_WRITE_FAULT
      return write_fault_errno;
    case 32:  // ERROR_SHARING_VIOLATION
      return held_without_sharing_errno;
    case 33:  // ERROR_LOCK_VIOLATION
    case 36:  // ERROR_SHARING_BUFFER_EXCEEDED
      return EBUSY;
    case 1224:  // ERROR_USER_MAPPED_FILE
      return mapped_elsewhere_errno;
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
      return ENOSPC;
    case 80:   // ERROR_FILE_EXISTS
    case 183:  // ERROR_ALREADY_EXISTS
      return EEXIST;
    case 87:   // ERROR_INVALID_PARAMETER
    case 123:  // ERROR_INVALID_NAME
      return EINVAL;
    case 109:  // ERROR_BROKEN_PIPE
    case 232:  // ERROR_NO_DATA
      return EPIPE;
    case 121:  // ERROR_SEM_TIMEOUT
      return ETIMEDOUT;
    case 145:  // ERROR_DIR_NOT_EMPTY
      return ENOTEMPTY;
    case 206:  // ERROR_FILENAME_EXCED_RANGE
      return ENAMETOOLONG;
    default:
      // CRC, seek, sector, read faults, general failure and the rest: the
      // disk or device failed.
      return EIO;
  }
}

int dos_error_for_errno(int error_code, bool opening_for_reading) {
  switch (error_code) {
    case ENOENT:
      // Opening for writing or appending creates a missing file, so there
      // only a missing directory can be the cause.
      return opening_for_reading ? file_not_found : path_not_found;
    case ENOTDIR:
    case ELOOP:
      return path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR:
      return path_file_access_error;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
    case held_without_sharing_errno:
    case mapped_elsewhere_errno:
      // Write-protected, or held by another program.
      return permission_denied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return disk_full;
    case EMFILE:
    case ENFILE:
      return too_many_files;
    case ENAMETOOLONG:
    case EINVAL:
      // The file system refused the name.
      return bad_file_name;
    case ENXIO:
    case ENODEV:
      return device_unavailable;
    case drive_not_ready_errno:
      return disk_not_ready;
    case unknown_media_errno:
      return disk_media_error;
    case out_of_paper_errno:
      return out_of_paper;
    case write_fault_errno:
      return device_fault;
    case ETIMEDOUT:
      return device_timeout;
    case EIO:
      return device_io_error;
    default:
      // DOS reports an open for reading that fails for any other reason as
      // a missing file; any other failure is a device failure.
      return opening_for_reading ? file_not_found : device_io_error;
  }
}

void raise_errno(int error_code) { raise_system_error(dos_error_for_errno(error_code, false), error_code); }

}  // namespace tervalis
