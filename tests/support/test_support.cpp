/*
 * Gives tests temporary folders, whole-file reads and writes, and child processes with captured
 * output. run_program is the base of the process part: run_with_frozen_clock puts the words of
 * frozen_clock_command before the program and passes the result on to it. started_program wraps a
 * binary in a generated shell script when an emulator is named, and remembers the script for the
 * life of the process. Failed setup steps throw std::runtime_error, while a program that cannot be
 * started shows up as exit status 126 or 127.
 */
#include "support/test_support.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tervalis::testing {

namespace {

// A new folder under $TMPDIR (or /tmp) whose name starts with `prefix`.
std::string new_temporary_folder(const std::string& prefix) {
#if defined(_WIN32)
  // Windows has no mkdtemp: a name tried until one is new.
  for (unsigned attempt = 0;; ++attempt) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (prefix + "-" + std::to_string(std::random_device{}()) + "-" + std::to_string(attempt));
    // False means the folder exists already, so another name is tried; other failures throw and
    // end the loop.
    if (std::filesystem::create_directory(folder)) return folder.string();
  }
#else
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  // mkdtemp replaces the X characters in place, so the pattern has to be a writable string and
  // afterwards holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
#endif
}

}  // namespace

temporary_folder::temporary_folder() : path_(new_temporary_folder("tervalis-test")) {}

temporary_folder::~temporary_folder() {
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a folder only on the next increment, so the owner's rights are added
    // before the folder is opened.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string temporary_folder::file(const std::string& name) const { return path_ + "/" + name; }

void write_file(const std::string& path, const std::string& bytes) {
  // Binary mode keeps CR LF and lone LF as given on Windows too. The parent folder must exist
  // already.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#if !defined(_WIN32)
bool rewrite_with_time_put_back(const std::string& path, const std::string& bytes) {
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return false;
  for (int attempt = 0; attempt < 5000; ++attempt) {
    write_file(path, bytes);
    // UTIME_OMIT leaves the access time alone; the second entry is the modification time read
    // before the first write.
    const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return false;
    struct stat after {};
    if (::stat(path.c_str(), &after) != 0) return false;
    // utimensat cannot set the change time, only move it to the current clock tick. Within the
    // same tick as before it still compares equal, and another pass is needed.
    if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) return true;
    ::usleep(1000);
  }
  return false;
}

#endif

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Looks at a symbolic link itself and not at its target, so a dangling link counts as existing.
bool file_exists(const std::string& path) {
#if defined(_WIN32)
  std::error_code failure;
  return std::filesystem::exists(std::filesystem::symlink_status(path, failure));
#else
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
#endif
}

#if !defined(_WIN32)
namespace {

// Reads to end of file, which on a pipe comes only when every copy of the write end is closed. A
// read interrupted by a signal is repeated; another error ends the loop with what has arrived.
std::string drain(int descriptor) {
  std::string out;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

}  // namespace

run_result run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& directory, const std::map<std::string, std::string>& environment) {
  // Standard error goes to a file so that the two pipes cannot deadlock.
  // Both are closed on exec, so that a program another thread starts
  // meanwhile does not hold them open.
  char error_name[] = "/tmp/tervalis-stderr-XXXXXX";
  // The name is unlinked at once and the open descriptor keeps the file alive, so nothing stays in
  // /tmp even if a later step throws.
  int error_file = mkostemp(error_name, O_CLOEXEC);
  if (error_file < 0) throw std::runtime_error("mkstemp failed");
  ::unlink(error_name);
  int output_pipe[2];
  if (::pipe2(output_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  // Made before the fork: a child of a process with other threads may call
  // nothing that allocates (a lock another thread held stays locked in it).
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : environment) {
    if (value.empty()) {
      variables.erase(name);
    } else {
      variables[name] = value;
    }
  }
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp points into the strings of `entries`, so that vector must be complete before this loop
  // and must not change until the fork.
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // The descriptors dup2 makes do not inherit close-on-exec, so 0, 1 and 2 stay open in the
    // program while the pipe's and the file's own descriptors close.
    int null_input = ::open("/dev/null", O_RDONLY);
    ::dup2(null_input, 0);
    ::dup2(output_pipe[1], 1);
    ::dup2(error_file, 2);
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) _exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve failed; 127 is also what a shell gives for a command it cannot
    // find.
    _exit(127);
  }
  ::close(output_pipe[1]);
  run_result result;
  // The parent's own write end must be closed by now, or end of file would never come. Reading
  // comes before waitpid because a child facing a full pipe blocks and would never exit.
  result.output = drain(output_pipe[0]);
  ::close(output_pipe[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  ::lseek(error_file, 0, SEEK_SET);
  // The child's writes moved the file offset that both processes share, so without the rewind this
  // would read nothing.
  result.errors = drain(error_file);
  ::close(error_file);
  return result;
}

std::vector<std::string> frozen_clock_command(const std::string& moment) {
  std::error_code failure;
  // The first folder that has the library wins, for example /usr/lib/x86_64-linux-gnu. If /usr/lib
  // cannot be opened the loop has no entries and the wrapper below is used.
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", failure)) {
    const std::filesystem::path library = entry.path() / "faketime" / "libfaketime.so.1";
    if (std::filesystem::exists(library, failure)) {
      return {"/usr/bin/env", "LD_PRELOAD=" + library.string(), "FAKETIME=" + moment};
    }
  }
  return {"/usr/bin/faketime", "-f", moment};
}

run_result run_with_frozen_clock(const std::string& moment, const std::string& program,
                                 const std::vector<std::string>& arguments, const std::string& directory) {
  std::vector<std::string> command = frozen_clock_command(moment);
  const std::string clock_program = command.front();
  // run_program takes the program apart from its arguments, so the first word moves out. What
  // remains is, for example, LD_PRELOAD=..., FAKETIME=..., the program, then its arguments.
  command.erase(command.begin());
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  // Added after the caller's own options so that those are kept: "detect_leaks=0" becomes
  // "detect_leaks=0:verify_asan_link_order=0".
  const std::string sanitizer_options =
      (sanitizer != nullptr ? std::string(sanitizer) + ":" : "") + "verify_asan_link_order=0";
  return run_program(clock_program, command, directory,
                     {{"ASAN_OPTIONS", sanitizer_options}, {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}});
}

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // For "/usr/bin:/bin" (13 characters) the entries are 0 to 8 and 9 to 13; start then becomes 14
  // and the loop ends.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

namespace {

// The folder of the launchers this process wrote, removed at its end by
// the process that made it (not by a forked child that exits).
class launcher_folder {
 public:
  launcher_folder() : owner_(::getpid()), path_(new_temporary_folder("tervalis-launchers")) {}
  ~launcher_folder() {
    if (::getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  pid_t owner_;
  std::string path_;
};

}  // namespace

namespace {

// A script (a launcher the build made, a shell script) runs as it is.
bool is_script(const std::string& program) {
  std::ifstream in(program, std::ios::binary);
  char first[2] = {};
  // A file that cannot be opened or has fewer than two bytes fails the read and counts as no
  // script.
  return in.read(first, 2) && first[0] == '#' && first[1] == '!';
}

}  // namespace
#endif

bool programs_run_under_emulator() {
  const char* emulator = std::getenv("TERVALIS_TEST_EMULATOR");
  return emulator != nullptr && *emulator != '\0';
}

std::string started_program(const std::string& built) {
#if defined(_WIN32)
  // The Windows tests start no programs.
  return built;
#else
  if (!programs_run_under_emulator() || is_script(built)) return built;
  const char* emulator = std::getenv("TERVALIS_TEST_EMULATOR");
  static std::map<std::string, std::string> launchers;
  const auto known = launchers.find(built);
  if (known != launchers.end()) return known->second;

  std::string command = "exec";
  std::istringstream words{std::string(emulator)};
  // Words are split at whitespace and quoted one by one: "qemu-aarch64 -L /x" with /b/tool gives
  // exec 'qemu-aarch64' '-L' '/x' '/b/tool' "$@". Through exec the emulator keeps the shell's
  // process id, so signals sent to that id reach it.
  for (std::string word; words >> word;) command += " " + shell_quote(word);
  command += " " + shell_quote(built) + " \"$@\"\n";
  // Made on the first call that needs a launcher and removed when the process exits normally.
  static const launcher_folder folder;
  // Under the program's own name, in a folder of its own, so that a test
  // may find it on PATH.
  namespace fs = std::filesystem;
  // The map grows only at the return below, so its size numbers the folders 0, 1, 2 and so on.
  const std::string own_folder = folder.path() + "/" + std::to_string(launchers.size());
  fs::create_directory(own_folder);
  const std::string launcher = own_folder + "/" + fs::path(built).filename().string();
  write_file(launcher, "#!/bin/sh\n# Runs the cross-built program under its emulator.\n" + command);
  // Others may start it too (a test runs the program as another user).
  const fs::perms everyone_runs = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;
  // mkdtemp gives rights to the owner alone, so this outer folder must be opened as well for
  // another user to reach the script.
  fs::permissions(folder.path(), everyone_runs);
  fs::permissions(own_folder, everyone_runs);
  fs::permissions(launcher, everyone_runs);
  return launchers[built] = launcher;
#endif
}

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped quote
  // and opens it again: it's becomes 'it'\''s'.
  for (const char byte : text) quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
  return quoted + "'";
}

std::string built_tervalis_binary() { return TERVALIS_BINARY; }
std::string tervalis_binary() { return started_program(built_tervalis_binary()); }
std::string source_directory() { return TERVALIS_SOURCE_DIR; }

}  // namespace tervalis::testing
