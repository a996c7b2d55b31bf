// The one failure type of the program: a numbered error, and the numbers
// an errno stands for.
//
// Every operation of the lower layers (texts, numbers, channels, screen) either completes or
// throws a dos_error carrying one of the numbers below. Nothing returns an
// error code; the error trap alone catches them and decides what the user
// sees. The database routines (dbfile/) are the one exception: they never
// throw and hand back failure values instead.
#ifndef TERVALIS_ERRORS_DOS_ERROR_H
#define TERVALIS_ERRORS_DOS_ERROR_H

#include <cerrno>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "errors/error_context.h"

namespace tervalis {

// The numbers this system raises. The values are fixed: they appear on the
// error screen and in the error log.
enum error_number : int {
  illegal_function_call = 5,
  overflow = 6,
  division_by_zero = 11,
  type_mismatch = 13,
  out_of_string_space = 14,
  device_timeout = 24,
  device_fault = 25,
  out_of_paper = 27,
  bad_file_name_or_number = 52,
  file_not_found = 53,
  bad_file_mode = 54,
  file_already_open = 55,
  device_io_error = 57,
  disk_full = 61,
  input_past_end_of_file = 62,
  bad_file_name = 64,
  too_many_files = 67,
  device_unavailable = 68,
  permission_denied = 70,
  disk_not_ready = 71,
  disk_media_error = 72,
  path_file_access_error = 75,
  path_not_found = 76,
};

// The standard text of an error number ("File not found" for 53);
// "Unprintable error" for 255 and every number without a text.
std::string_view standard_error_text(int number);

// A numbered error and what is known about where it struck (see
// errors/error_context.h): the layers it passes on its way to the trap fill
// in what they know. Only the number decides what the screen and the error
// log show.
class dos_error : public std::exception {
 public:
  explicit dos_error(int number) noexcept : number_(number) {}
  dos_error(int number, error_context context) : number_(number), context_(std::move(context)) {}
  int number() const noexcept { return number_; }
  error_context& context() noexcept { return context_; }
  const error_context& context() const noexcept { return context_; }
  // The standard text of the number.
  const char* what() const noexcept override;

 private:
  int number_;
  error_context context_;
};

// Runs `step` and gives back what it returns; a dos_error it raises goes on
// its way after `add` (called with the dos_error&) has told it more of
// where it struck: the layer that knows a part of the context fills it in.
template <typename Step, typename Add>
auto adding_context(Step&& step, Add&& add) -> decltype(step()) {
  try {
    return step();
  } catch (dos_error& failure) {
    add(failure);
    throw;
  }
}

// Throws dos_error(number).
[[noreturn]] void raise_error(int number);
// Throws dos_error(number) with the rule that was broken, in words.
[[noreturn]] void raise_error(int number, std::string broken_rule);
// Throws dos_error(number) with the errno that the operating system gave.
[[noreturn]] void raise_system_error(int number, int error_code);

// The DOS error number for an errno from opening, reading or writing.
// `opening_for_reading` chooses 53 for a missing file (else the file would
// be created, so ENOENT means a missing directory: 76).
int dos_error_for_errno(int error_code, bool opening_for_reading);

// Failures DOS has a number for and some systems no errno value: Linux's
// where it has one, else values of their own (Windows).
#ifdef ENOMEDIUM
inline constexpr int drive_not_ready_errno = ENOMEDIUM;
#else
inline constexpr int drive_not_ready_errno = 4001;
#endif
#ifdef EMEDIUMTYPE
inline constexpr int unknown_media_errno = EMEDIUMTYPE;
#else
inline constexpr int unknown_media_errno = 4002;
#endif
inline constexpr int out_of_paper_errno = 4003;
inline constexpr int write_fault_errno = 4004;
// Another program holds the file open and shares it with no one (Windows'
// sharing violation): 70, as DOS answers, once the wait for it is over.
inline constexpr int held_without_sharing_errno = 4005;
// Another program has the part of the file that a cut would drop mapped
// into its memory (Windows): 70.
inline constexpr int mapped_elsewhere_errno = 4006;

// What an errno value means, in words: the system's own text
// (std::strerror), or this program's for the values above that are its
// own.
std::string system_error_text(int error_code);

// The errno value for a Windows error code (GetLastError), so that the
// layers above the system calls see the same failures on every system: a
// file not found is ENOENT, a missing folder ENOTDIR (76), a sharing
// violation held_without_sharing_errno, a file mapped elsewhere
// mapped_elsewhere_errno and a lock violation EBUSY (70), a drive not ready
// drive_not_ready_errno (71).
int errno_for_windows_error(unsigned long code);

// Throws the dos_error for an errno from reading, writing, seeking or
// truncating (dos_error_for_errno with opening_for_reading false), the
// errno in its context.
[[noreturn]] void raise_errno(int error_code);

}  // namespace tervalis

#endif
