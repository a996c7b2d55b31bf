// Helpers shared by the tests: temporary folders, whole-file I/O, the
// number of a raised error and running the real binary.
#ifndef TERVALIS_TESTS_SUPPORT_TEST_SUPPORT_H
#define TERVALIS_TESTS_SUPPORT_TEST_SUPPORT_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "errors/dos_error.h"

namespace tervalis::testing {

// Whether the program and the layers under test were built with the I/O fault
// seam (the faults preset); the countdown tests skip without it. Each test
// file takes it from its own build, so it has internal linkage.
#ifdef TERVALIS_IO_FAULTS
constexpr bool fault_seam_built = true;
#else
constexpr bool fault_seam_built = false;
#endif

// A fresh folder under $TMPDIR (or /tmp), removed with its contents when the
// object goes.
class temporary_folder {
 public:
  temporary_folder();
  ~temporary_folder();
  temporary_folder(const temporary_folder&) = delete;
  temporary_folder& operator=(const temporary_folder&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& bytes);

// Writes `bytes` over the file `path` until the kernel's inode change time
// has moved on from what it was (it moves in clock ticks of a few
// milliseconds), then puts the modification time back as it was: what
// `cp -p` over the file leaves. False when that could not be done within a
// generous bound.
bool rewrite_with_time_put_back(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// Runs `operation`; the number of the dos_error it raised, or 0 when it
// raised none. Other exceptions pass through. Inline, so that only the
// tests that use it need the error layer linked.
inline int raised_error(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const dos_error& error) {
    return error.number();
  }
  return 0;
}

// The result of running a program.
struct run_result {
  int exit_status = -1;  // -1 when it did not exit normally
  int signal = 0;        // the signal that ended it, if any
  std::string output;    // standard output
  std::string errors;    // standard error
};

// Runs `program` with `arguments` in `directory`, standard input from
// /dev/null, standard output and error captured (so not a terminal). The
// environment is this process's plus `environment` (an empty value
// removes the variable).
run_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& directory, const std::map<std::string, std::string>& environment = {});

// The words that run a program (given after them) with the clock stopped
// at `moment` ("1994-07-12 06:00:00"): libfaketime preloaded through env,
// an absolute FAKETIME freezing the clock. The faketime wrapper only when
// the library is not found: its semaphores, left behind by wrappers killed
// elsewhere on the machine, make it refuse to start now and then. The
// first word names a program that may not exist when faketime is missing.
std::vector<std::string> frozen_clock_command(const std::string& moment);

// As run_program, with the clock stopped at `moment`; a sanitizer build
// does not object to the preloaded library. The monotonic clock keeps
// running, so that waits measured on it (a run waiting for another) end.
run_result run_with_frozen_clock(const std::string& moment, const std::string& program,
                                 const std::vector<std::string>& arguments, const std::string& directory);

// The path of the program `name` in the first folder of PATH that holds
// it, or "" when none does. Empty PATH entries (the current folder) are
// passed over: the programs found are run from other folders.
std::string find_program(const std::string& name);

// `text` as one word of a POSIX shell command, in single quotes.
std::string shell_quote(const std::string& text);

// What starts the program `built` that this build made. Where the build's
// programs cannot run here directly (cross-built, with no binfmt handler to
// start them), the test run names the emulator in TERVALIS_TEST_EMULATOR
// (its words separated by blanks), and this is a shell script that runs
// `built` under it, so that every way a test starts a program (execve, a
// shell's exec, tmux) reaches it. Else `built` itself, as it is for a
// script (the build's own launcher of the viewer, TERVALIS_VIEW_BINARY).
std::string started_program(const std::string& built);

// Whether the test run names an emulator (above).
bool programs_run_under_emulator();

// Why a test that starts programs from several threads at once is skipped
// under an emulator: qemu-aarch64's child of a fork while other threads of
// the program run can hang before it reaches exec.
inline constexpr const char* emulator_forks_from_threads =
    "under an emulator: a program started while other threads of the test run can hang before it starts "
    "(qemu-aarch64's fork from a program with threads)";

// The tervalis binary under test, as the build made it and as
// started_program gives it.
std::string built_tervalis_binary();
std::string tervalis_binary();
// The source tree (for examples and golden files).
std::string source_directory();

}  // namespace tervalis::testing

#endif
