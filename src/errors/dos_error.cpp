#include "errors/dos_error.h"

#include <cerrno>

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
      // Write-protected, or held by another program.
      return permission_denied;
    case ENOSPC:
    case EDQUOT:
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
#ifdef ENOMEDIUM
    case ENOMEDIUM:
      return disk_not_ready;
#endif
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
      return disk_media_error;
#endif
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
