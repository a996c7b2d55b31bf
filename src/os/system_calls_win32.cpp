#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cp437/cp437.h"
#include "errors/dos_error.h"
#include "os/fault_point.h"
#include "os/system_calls.h"

// The system calls on Windows. A file is a C run-time descriptor over a
// Windows handle (_open_osfhandle), so that the standard handles are 0, 1
// and 2 as elsewhere; the bytes go through ReadFile and WriteFile, never
// through the run-time's text translation.
namespace tervalis::system_calls {

namespace {

// Sets errno from the Windows error of the last call; -1 for the caller to
// return.
int failed() {
  errno = errno_for_windows_error(::GetLastError());
  return -1;
}

HANDLE handle_of(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

// A name as the DOS layer gives it (code page 437 bytes, DOS's separators)
// as Windows takes it: UTF-16, and a name too long for the classic limit
// made absolute and given the \\?\ prefix that lifts the limit.
std::wstring windows_name(const char* path) {
  const std::string utf8 = cp437_to_utf8(path);
  std::wstring wide(static_cast<std::size_t>(
                        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0)),
                    L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        static_cast<int>(wide.size()));
  if (wide.size() < MAX_PATH - 12) return wide;
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  full.resize(::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr));
  if (full.rfind(L"\\\\?\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// A Windows name (from a listing, the current directory) as the DOS layer
// takes it: code page 437 bytes.
std::string dos_name(const wchar_t* name) {
  const int length = static_cast<int>(std::wcslen(name));
  std::string utf8(
      static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, name, length, nullptr, 0, nullptr, nullptr)), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, name, length, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  return utf8_to_cp437(utf8);
}

// The descriptors of appending opens, whose writes go to the end.
std::mutex appending_lock;
std::set<int> appending;

bool is_appending(int descriptor) {
  std::lock_guard guard(appending_lock);
  return appending.count(descriptor) != 0;
}

timespec time_of(LARGE_INTEGER stamp) {
  // 100-nanosecond steps since 1601; the Unix epoch is 11644473600 s later.
  const long long steps = stamp.QuadPart - 116444736000000000LL;
  timespec time{};
  time.tv_sec = static_cast<std::time_t>(steps / 10000000);
  time.tv_nsec = static_cast<long>((steps % 10000000) * 100);
  return time;
}

int facts_of_handle(HANDLE handle, file_facts& facts) {
  facts = file_facts{};
  const DWORD type = ::GetFileType(handle);
  if (type == FILE_TYPE_CHAR) {
    DWORD mode = 0;
    facts.is_character_device = true;
    // One console a process: every handle on it is the same device.
    facts.character_device = ::GetConsoleMode(handle, &mode) ? 1 : 2;
    return 0;
  }
  if (type == FILE_TYPE_PIPE) return 0;
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(handle, &information)) return failed();
  // The volume's serial number and the file's index on it: the same for
  // every name of the file (8.3 names, links, junctions, subst drives).
  facts.identity = {information.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  facts.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) |
                                         information.nFileSizeLow);
  facts.is_directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.is_regular_file = !facts.is_directory;
  FILE_BASIC_INFO times;
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times)) {
    facts.modified = time_of(times.LastWriteTime);
    facts.status_changed = time_of(times.ChangeTime);
  }
  return 0;
}

int facts_of_name(const char* path, file_facts& facts, DWORD flags) {
  const HANDLE handle = ::CreateFileW(windows_name(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failed();
  const int result = facts_of_handle(handle, facts);
  const int error = errno;
  ::CloseHandle(handle);
  errno = error;
  return result;
}

}  // namespace

int open_file(const char* path, open_intent intent) {
  if (fault_now()) return -1;
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (intent) {
    case open_intent::reading:
    case open_intent::reading_without_waiting:
      break;
    case open_intent::writing:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case open_intent::appending:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case open_intent::writing_in_place:
      access = GENERIC_WRITE;
      break;
    case open_intent::creating_new:
      access = GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
    case open_intent::standard_stream:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
  }
  const std::wstring name = windows_name(path);
  // Others may read, write and delete meanwhile, as on Linux, so that the
  // board and the gateway keep working. A program that holds the file
  // without sharing it makes this a sharing violation, which the caller
  // waits out as another run's lock (os/exclusive_lock.h).
  const HANDLE handle = ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // Windows refuses a folder opened as a file as it refuses access.
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      errno = EISDIR;
      return -1;
    }
    errno = errno_for_windows_error(error);
    return -1;
  }
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (descriptor < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
    return -1;
  }
  if (intent == open_intent::appending) {
    std::lock_guard guard(appending_lock);
    appending.insert(descriptor);
  }
  return descriptor;
}

std::ptrdiff_t read_file(int descriptor, void* buffer, std::size_t count) {
  if (fault_now()) return -1;
  DWORD got = 0;
  const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
  if (!::ReadFile(handle_of(descriptor), buffer, asked, &got, nullptr)) {
    // The other end of a pipe closed: the end of the data.
    if (::GetLastError() == ERROR_BROKEN_PIPE || ::GetLastError() == ERROR_HANDLE_EOF) return 0;
    return failed();
  }
  return static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t write_file(int descriptor, const void* buffer, std::size_t count) {
  if (fault_now()) return -1;
  const HANDLE handle = handle_of(descriptor);
  if (is_appending(descriptor)) {
    LARGE_INTEGER end{};
    if (!::SetFilePointerEx(handle, end, nullptr, FILE_END)) return failed();
  }
  DWORD written = 0;
  const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
  if (!::WriteFile(handle, buffer, asked, &written, nullptr)) return failed();
  return static_cast<std::ptrdiff_t>(written);
}

std::ptrdiff_t read_file_at(int descriptor, void* buffer, std::size_t count, std::int64_t offset) {
  if (fault_now()) return -1;
  const HANDLE handle = handle_of(descriptor);
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    errno = ESPIPE;
    return -1;
  }
  // A read at an offset moves a synchronous handle's position: put it back.
  LARGE_INTEGER none{};
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(handle, none, &position, FILE_CURRENT)) return failed();
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
  const bool read = ::ReadFile(handle, buffer, asked, &got, &at) || ::GetLastError() == ERROR_HANDLE_EOF;
  const int error = read ? 0 : errno_for_windows_error(::GetLastError());
  ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  if (!read) {
    errno = error;
    return -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

// A file's bytes are there to read at once; a pipe is read as it comes.
int wait_for_input(int, int) {
  if (fault_now()) return -1;
  return 1;
}

int close_file(int descriptor) {
  if (fault_now()) return -1;
  {
    std::lock_guard guard(appending_lock);
    appending.erase(descriptor);
  }
  return ::_close(descriptor);
}

std::int64_t seek_file(int descriptor, std::int64_t offset, int whence) {
  if (fault_now()) return -1;
  const HANDLE handle = handle_of(descriptor);
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    errno = ESPIPE;
    return -1;
  }
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER position{};
  const DWORD method = whence == SEEK_SET ? FILE_BEGIN : whence == SEEK_CUR ? FILE_CURRENT : FILE_END;
  if (!::SetFilePointerEx(handle, distance, &position, method)) return failed();
  return position.QuadPart;
}

int truncate_file(int descriptor, std::int64_t length) {
  if (fault_now()) return -1;
  const HANDLE handle = handle_of(descriptor);
  LARGE_INTEGER none{};
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(handle, none, &position, FILE_CURRENT)) return failed();
  LARGE_INTEGER end{};
  end.QuadPart = length;
  const bool cut = ::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle);
  const DWORD error = ::GetLastError();
  ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  if (!cut) {
    errno = errno_for_windows_error(error);
    return -1;
  }
  return 0;
}

int stop_appending(int descriptor) {
  if (fault_now()) return -1;
  std::lock_guard guard(appending_lock);
  appending.erase(descriptor);
  return 0;
}

int keep_waiting(int) {
  if (fault_now()) return -1;
  return 0;
}

int check_descriptor(int descriptor) {
  if (fault_now()) return -1;
  if (handle_of(descriptor) != INVALID_HANDLE_VALUE) return 0;
  errno = EBADF;
  return -1;
}

int duplicate_file(int descriptor, int lowest) {
  if (fault_now()) return -1;
  // The run-time gives the lowest free number: the ones below `lowest` are
  // held until one at or above it comes.
  std::vector<int> too_low;
  int duplicate = ::_dup(descriptor);
  while (duplicate >= 0 && duplicate < lowest) {
    too_low.push_back(duplicate);
    duplicate = ::_dup(descriptor);
  }
  const int error = errno;
  for (int number : too_low) ::_close(number);
  errno = error;
  if (duplicate >= 0 && is_appending(descriptor)) {
    std::lock_guard guard(appending_lock);
    appending.insert(duplicate);
  }
  return duplicate;
}

// A byte of the range far beyond any end of file: readers and writers of
// the file's bytes never meet the lock, only another run asking for it.
int try_lock_file(int descriptor, lock_kind kind) {
  if (fault_now()) return -1;
  const DWORD exclusive = kind == lock_kind::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  OVERLAPPED far_beyond_the_end{};
  far_beyond_the_end.Offset = 0xFFFFFFFEu;
  far_beyond_the_end.OffsetHigh = 0x7FFFFFFFu;
  if (::LockFileEx(handle_of(descriptor), exclusive | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &far_beyond_the_end))
    return 0;
  if (::GetLastError() == ERROR_LOCK_VIOLATION || ::GetLastError() == ERROR_IO_PENDING) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return failed();
}

int unlock_file(int descriptor) {
  if (fault_now()) return -1;
  OVERLAPPED far_beyond_the_end{};
  far_beyond_the_end.Offset = 0xFFFFFFFEu;
  far_beyond_the_end.OffsetHigh = 0x7FFFFFFFu;
  return ::UnlockFileEx(handle_of(descriptor), 0, 1, 0, &far_beyond_the_end) ? 0 : failed();
}

int descriptor_status(int descriptor, file_facts& facts) {
  if (fault_now()) return -1;
  const HANDLE handle = handle_of(descriptor);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  return facts_of_handle(handle, facts);
}

int path_status(const char* path, file_facts& facts) {
  if (fault_now()) return -1;
  return facts_of_name(path, facts, 0);
}

int link_status(const char* path, file_facts& facts) {
  if (fault_now()) return -1;
  return facts_of_name(path, facts, FILE_FLAG_OPEN_REPARSE_POINT);
}

bool is_terminal(int descriptor) {
  if (fault_now()) return false;
  DWORD mode = 0;
  return ::GetConsoleMode(handle_of(descriptor), &mode) != 0;
}

struct directory_listing {
  HANDLE search = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW found{};
  bool has_found = false;
};

directory_listing* open_directory(const char* path) {
  if (fault_now()) return nullptr;
  std::wstring pattern = windows_name(path);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  auto* listing = new directory_listing;
  listing->search = ::FindFirstFileW(pattern.c_str(), &listing->found);
  if (listing->search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    delete listing;
    errno = errno_for_windows_error(error);
    return nullptr;
  }
  listing->has_found = true;
  return listing;
}

bool read_directory(directory_listing* listing, std::string& name) {
  if (fault_now()) return false;
  if (!listing->has_found) {
    if (!::FindNextFileW(listing->search, &listing->found)) {
      const DWORD error = ::GetLastError();
      errno = error == ERROR_NO_MORE_FILES ? 0 : errno_for_windows_error(error);
      return false;
    }
  }
  listing->has_found = false;
  name = dos_name(listing->found.cFileName);
  return true;
}

int close_directory(directory_listing* listing) {
  const bool failing = fault_now();
  const int error = errno;
  ::FindClose(listing->search);
  delete listing;
  if (failing) {
    errno = error;
    return -1;
  }
  return 0;
}

// Windows files have no permission bits to copy.
int copy_permissions(const char*, int) {
  if (fault_now()) return -1;
  return 0;
}

int sync_file(int descriptor) {
  if (fault_now()) return -1;
  return ::FlushFileBuffers(handle_of(descriptor)) ? 0 : failed();
}

int rename_file(const char* from, const char* to) {
  if (fault_now()) return -1;
  return ::MoveFileExW(windows_name(from).c_str(), windows_name(to).c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : failed();
}

int remove_file(const char* path) {
  if (fault_now()) return -1;
  return ::DeleteFileW(windows_name(path).c_str()) ? 0 : failed();
}

bool current_directory(std::string& path) {
  if (fault_now()) return false;
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring here(needed, L'\0');
  if (needed == 0 || ::GetCurrentDirectoryW(needed, here.data()) == 0) {
    failed();
    return false;
  }
  path = dos_name(here.c_str());
  return true;
}

// Windows names no symbolic links here: every name is taken as the file.
int read_link(const char*, std::string&) {
  if (fault_now()) return -1;
  errno = EINVAL;
  return -1;
}

int check_write_access(const char* path, bool for_folder) {
  if (fault_now()) return -1;
  const DWORD attributes = ::GetFileAttributesW(windows_name(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failed();
  if (!for_folder && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

int console_mode(int descriptor, unsigned long& mode) {
  if (fault_now()) return -1;
  DWORD got = 0;
  if (!::GetConsoleMode(handle_of(descriptor), &got)) return failed();
  mode = got;
  return 0;
}

int set_console_mode(int descriptor, unsigned long mode) {
  if (fault_now()) return -1;
  return ::SetConsoleMode(handle_of(descriptor), mode) ? 0 : failed();
}

int console_output_code_page(unsigned& code_page) {
  if (fault_now()) return -1;
  code_page = ::GetConsoleOutputCP();
  // 0: this process has no console.
  if (code_page != 0) return 0;
  errno = ENOTTY;
  return -1;
}

int set_console_output_code_page(unsigned code_page) {
  if (fault_now()) return -1;
  return ::SetConsoleOutputCP(code_page) ? 0 : failed();
}

int console_window_size(int descriptor, int& rows, int& columns) {
  if (fault_now()) return -1;
  CONSOLE_SCREEN_BUFFER_INFO information;
  if (!::GetConsoleScreenBufferInfo(handle_of(descriptor), &information)) return failed();
  rows = information.srWindow.Bottom - information.srWindow.Top + 1;
  columns = information.srWindow.Right - information.srWindow.Left + 1;
  return 0;
}

int set_console_event_handler(console_event_handler handler, bool add) {
  if (fault_now()) return -1;
  return ::SetConsoleCtrlHandler(handler, add ? TRUE : FALSE) ? 0 : failed();
}

// Nothing is loaded at run time on Windows: the programs are linked whole.
void* open_library(const char*) {
  if (fault_now()) return nullptr;
  errno = ENOSYS;
  return nullptr;
}

}  // namespace tervalis::system_calls
