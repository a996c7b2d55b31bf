// Whole runs of the real binary against a hostile environment: full disks,
// an error log that cannot be written, bad paths, a database that cannot be
// read, lines past the longest text, files of NUL bytes, files the user may
// not read or write. Each row checks the exit status, the screen's error
// rows, the error log, what the report holds, that the run stayed within
// time and memory, and that no input file changed.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "driver/fault_fixture.h"
#include "driver/run_fixture.h"

namespace tervalis::testing {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// No run may take longer or grow larger than this, whatever its input.
constexpr const char* time_limit_seconds = "120";
constexpr long peak_memory_limit_kib = sanitized ? 48 * 1024 : 32 * 1024;

// Far past the longest text (32767 bytes).
constexpr std::size_t long_line_length = 16 * 1024 * 1024;
// Twice the memory limit of a plain build: a run that held it whole fails.
constexpr off_t nul_file_size = 64 * 1024 * 1024;

bool running_as_root() { return ::geteuid() == 0; }

// A sparse file of NUL bytes: what a crash can leave where a log was.
void write_nul_file(const std::string& path, off_t size) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(::ftruncate(descriptor, size), 0);
  ::close(descriptor);
}

void write_long_line_file(const std::string& path, const std::string& before) {
  write_file(path, before + std::string(long_line_length, 'x') + "\r\n");
}

// A tmpfs of `size` mounted on `path` while the object lives.
class small_disk {
 public:
  explicit small_disk(const std::string& path, const std::string& size) : path_(path) {
    fs::create_directories(path);
    if (running_as_root()) {
      const std::string options = "size=" + size + ",mode=0777";
      mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
  }
  ~small_disk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  small_disk(const small_disk&) = delete;
  small_disk& operator=(const small_disk&) = delete;
  bool mounted() const { return mounted_; }

  // Writes a file until the disk refuses more.
  void fill() const {
    const int descriptor = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'f');
    while (::write(descriptor, block.data(), block.size()) > 0) {
    }
    // The last few bytes of the last page, too.
    while (::write(descriptor, "f", 1) > 0) {
    }
    ::close(descriptor);
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Each input's size and checksum (FNV-1a) or, for what is no regular file,
// its kind.
struct file_print {
  std::string kind;
  std::uintmax_t size = 0;
  std::uint64_t checksum = 0;
  bool operator==(const file_print&) const = default;
};

constexpr std::uint64_t fnv_offset = 14695981039346656037ULL;

std::uint64_t fnv_continue(std::uint64_t hash, const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= 1099511628211ULL;
  }
  return hash;
}

file_print print_of(const std::string& path) {
  struct stat information;
  if (::lstat(path.c_str(), &information) != 0) return {"missing"};
  if (S_ISLNK(information.st_mode)) return {"link to " + fs::read_symlink(path).string()};
  if (S_ISDIR(information.st_mode)) return {"directory"};
  if (!S_ISREG(information.st_mode)) return {"special"};
  file_print print{"file", static_cast<std::uintmax_t>(information.st_size), fnv_offset};
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return {"unreadable"};
  std::vector<char> buffer(1 << 20);
  for (ssize_t got; (got = ::read(descriptor, buffer.data(), buffer.size())) > 0;)
    print.checksum = fnv_continue(print.checksum, buffer.data(), static_cast<std::size_t>(got));
  ::close(descriptor);
  return print;
}

const std::vector<std::string> input_names = {"tervalis.cfg", "NET", "POSTLOG", "UUPCB.DBF", "LEAVE.OUT"};

std::map<std::string, file_print> prints_of_inputs(const run_folder& run) {
  std::map<std::string, file_print> prints;
  for (const std::string& name : input_names) prints[name] = print_of(run.file(name));
  return prints;
}

// Inputs are only read; a post log of exactly six lines gains one empty line.
void expect_inputs_unchanged(const std::map<std::string, file_print>& before, const run_folder& run) {
  for (const auto& [name, print] : before) {
    const file_print after = print_of(run.file(name));
    if (after == print) continue;
    const bool six_line_rule = name == "POSTLOG" && print.kind == "file" && after.size == print.size + 2 &&
                               after.checksum == fnv_continue(print.checksum, "\r\n", 2);
    EXPECT_TRUE(six_line_rule) << name << " changed";
  }
}

// What one run gave.
struct run_outcome {
  run_result result;
  std::vector<std::string> screen;
  std::optional<std::string> report;  // none: no report file
  std::string error_log;              // its bytes; "<directory>" for a directory, "" for a device
  long peak_memory_kib = 0;           // 0 when it cannot be measured
};

// GNU time reports the peak memory of the program it runs.
constexpr const char* time_program = "/usr/bin/time";

bool can_measure_memory() { return ::access(time_program, X_OK) == 0; }

// Runs the binary in the folder under the pinned clock and the time limit;
// `unprivileged` runs it as user and group 65534 without other groups.
run_outcome run_in(const run_folder& run, bool unprivileged) {
  std::vector<std::string> command = {"-k", "5", time_limit_seconds};
  const std::string peak_memory_file = run.file("peak-memory");
  if (can_measure_memory()) command.insert(command.end(), {time_program, "-f", "%M", "-o", peak_memory_file});
  if (unprivileged) {
    command.insert(command.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  const std::vector<std::string> pinned_clock = pinned_clock_command();
  command.insert(command.end(), pinned_clock.begin(), pinned_clock.end());
  // The build tree may be closed to other users; a copy in the folder is not.
  const std::string copy = run.file("bin/tervalis");
  if (unprivileged && !file_exists(copy)) {
    fs::create_directories(run.file("bin"));
    fs::copy_file(built_tervalis_binary(), copy);
    fs::permissions(run.file("bin"), fs::perms::all);
  }
  command.insert(command.end(), {unprivileged ? started_program(copy) : tervalis_binary(), "tervalis.cfg"});
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string sanitizer_options =
      (sanitizer != nullptr ? std::string(sanitizer) + ":" : "") + "verify_asan_link_order=0";

  run_outcome outcome;
  outcome.result = run_program("/usr/bin/timeout", command, run.folder().path(),
                               {{"ASAN_OPTIONS", sanitizer_options}, {"TERVALIS_FAIL_AT", ""}});
  if (can_measure_memory()) {
    // The figure is the last line; a failed run's status line comes first.
    const std::string measured = read_file(peak_memory_file);
    outcome.peak_memory_kib = std::stol(measured.substr(measured.find_last_of('\n', measured.size() - 2) + 1));
  }
  outcome.screen = screen_rows(outcome.result.output);
  const std::string report_path = run.file("Tervalis.PCB");
  if (fs::is_regular_file(report_path)) outcome.report = read_file(report_path);
  const std::string log_path = run.file("Tervalis.err");
  if (fs::is_directory(log_path)) {
    outcome.error_log = "<directory>";
  } else if (fs::is_regular_file(log_path)) {
    outcome.error_log = read_file(log_path);
  }
  return outcome;
}

// The standard texts of the numbers these runs can meet.
const std::map<int, std::string> standard_texts = {
    {14, "Out of string space"}, {57, "Device I/O error"},       {61, "Disk full"},
    {64, "Bad file name"},       {75, "Path/File access error"},
};

// How the run must end.
enum class ending {
  completed,    // exit 0, no error log line
  trapped,      // exit 1, the error screen, one error log line
  trap_failed,  // exit 1, the standard text on a new line, no error log line
};

enum class report_rule {
  untouched,     // the old report as it was
  absent,        // no report file
  whole_lines,   // a prefix of the complete run's report, ending with a line end
  byte_prefix,   // a byte prefix of the complete run's report
  as_reference,  // the same bytes as the reference run's report
  not_checked,   // the report is a device
};

// A small tmpfs mounted on SMALL in the run's folder, empty or filled up.
enum class disk_need { none, small, full };

struct fault_case {
  const char* name;
  std::function<void(run_folder&)> make_fault;
  ending end;
  std::set<int> numbers;  // accepted error numbers (any one of them)
  report_rule report;
  // For as_reference: turns the complete run into the one whose results
  // this run must match exactly (exit status, screen, report, error log).
  std::function<void(run_folder&)> make_reference = nullptr;
  std::string error_log_before = "";  // a log that must stay as it is
  bool unprivileged = false;
  disk_need disk = disk_need::none;
};

void make_world_writable(run_folder& run) {
  fs::permissions(run.folder().path(), fs::perms::all);
  for (const std::string& name : input_names) {
    if (fs::is_regular_file(run.file(name))) {
      fs::permissions(run.file(name),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    }
  }
  fs::permissions(run.file("Tervalis.PCB"), fs::perms::all);
}

std::vector<fault_case> fault_cases() {
  auto database_missing = [](run_folder& run) { fs::remove(run.file("UUPCB.DBF")); };
  auto net_missing = [](run_folder& run) { fs::remove(run.file("NET")); };
  return {
      // Full disks.
      {"the report on /dev/full",
       [](run_folder& run) { set_configuration_line(run, 7, "/dev/full"); },
       ending::trapped,
       {61, 57},
       report_rule::not_checked},
      {"the report on a full tmpfs",
       [](run_folder& run) { set_configuration_line(run, 7, "SMALL/Tervalis.PCB"); },
       ending::trapped,
       {61, 57},
       report_rule::byte_prefix,
       nullptr,
       "",
       false,
       disk_need::small},
      // The error log itself cannot be written.
      {"the error log a directory",
       [=](run_folder& run) {
         net_missing(run);
         fs::create_directory(run.file("Tervalis.err"));
       },
       ending::trap_failed,
       {75},
       report_rule::untouched},
      {"the error log on /dev/full",
       [=](run_folder& run) {
         net_missing(run);
         fs::create_symlink("/dev/full", run.file("Tervalis.err"));
       },
       ending::trap_failed,
       {61, 57},
       report_rule::untouched},
      {"the error log on a full tmpfs",
       [=](run_folder& run) {
         net_missing(run);
         fs::create_symlink("SMALL/Tervalis.err", run.file("Tervalis.err"));
       },
       ending::trap_failed,
       {61, 57},
       report_rule::untouched,
       nullptr,
       "",
       false,
       disk_need::full},
      {"the error log read-only to the user",
       [=](run_folder& run) {
         net_missing(run);
         write_file(run.file("Tervalis.err"), "OLD LOG\r\n");
         fs::permissions(run.file("Tervalis.err"), fs::perms::owner_read | fs::perms::others_read);
       },
       ending::trap_failed,
       {75},
       report_rule::untouched,
       nullptr,
       "OLD LOG\r\n",
       true},
      // Paths.
      {"the NET file a directory",
       [](run_folder& run) {
         fs::remove(run.file("NET"));
         fs::create_directory(run.file("NET"));
       },
       ending::trapped,
       {75},
       report_rule::untouched},
      {"the exclusion file a directory",
       [](run_folder& run) {
         fs::remove(run.file("LEAVE.OUT"));
         fs::create_directory(run.file("LEAVE.OUT"));
       },
       ending::trapped,
       {75},
       report_rule::whole_lines},
      {"the post log through a regular file",
       [](run_folder& run) { set_configuration_line(run, 9, "NET\\POSTLOG"); },
       ending::trapped,
       {76},
       report_rule::untouched},
      {"the NET file named with a wildcard",
       [](run_folder& run) { set_configuration_line(run, 1, "NE?"); },
       ending::trapped,
       {64},
       report_rule::untouched},
      {"the report named with a wildcard",
       [](run_folder& run) { set_configuration_line(run, 7, "Tervalis*.PCB"); },
       ending::trapped,
       {64},
       report_rule::untouched},
      // The database cannot be read: an empty table, no error.
      {"the database a directory",
       [](run_folder& run) {
         fs::remove(run.file("UUPCB.DBF"));
         fs::create_directory(run.file("UUPCB.DBF"));
       },
       ending::completed,
       {},
       report_rule::as_reference,
       database_missing},
      {"the database a FIFO",
       [](run_folder& run) {
         fs::remove(run.file("UUPCB.DBF"));
         ASSERT_EQ(::mkfifo(run.file("UUPCB.DBF").c_str(), 0644), 0);
       },
       ending::completed,
       {},
       report_rule::as_reference,
       database_missing},
      {"the database vanished behind its link",
       [](run_folder& run) {
         fs::rename(run.file("UUPCB.DBF"), run.file("GONE.DBF"));
         fs::create_symlink("GONE.DBF", run.file("UUPCB.DBF"));
         fs::remove(run.file("GONE.DBF"));
       },
       ending::completed,
       {},
       report_rule::as_reference,
       database_missing},
      {"the database unreadable to the user",
       [](run_folder& run) { fs::permissions(run.file("UUPCB.DBF"), fs::perms::none); },
       ending::completed,
       {},
       report_rule::as_reference,
       database_missing,
       "",
       true},
      // Lines past the longest text, and files of NUL bytes.
      {"a NET line past the longest text",
       [](run_folder& run) { write_long_line_file(run.file("NET"), ""); },
       ending::trapped,
       {14},
       report_rule::untouched},
      {"a post-log line past the longest text",
       [](run_folder& run) { write_long_line_file(run.file("POSTLOG"), "UUPCB post log\r\n"); },
       ending::trapped,
       {14},
       report_rule::untouched},
      {"an exclusion line past the longest text",
       [](run_folder& run) { write_long_line_file(run.file("LEAVE.OUT"), "ALT.TEST\r\n"); },
       ending::trapped,
       {14},
       report_rule::whole_lines},
      {"a NET file of NUL bytes",
       [](run_folder& run) { write_nul_file(run.file("NET"), nul_file_size); },
       ending::completed,
       {},
       report_rule::as_reference,
       // NUL bytes are dropped: the file reads as one empty line.
       [](run_folder& run) { write_file(run.file("NET"), "\r\n"); }},
      {"a post log of NUL bytes",
       [](run_folder& run) { write_nul_file(run.file("POSTLOG"), nul_file_size); },
       ending::trapped,
       {62},
       report_rule::as_reference,
       [](run_folder& run) { write_file(run.file("POSTLOG"), "\r\n"); }},
      {"an exclusion file of NUL bytes",
       [](run_folder& run) { write_nul_file(run.file("LEAVE.OUT"), 1 << 20); },
       ending::completed,
       {},
       report_rule::as_reference,
       [](run_folder& run) { write_file(run.file("LEAVE.OUT"), "\r\n"); }},
      {"a database of NUL bytes",
       [](run_folder& run) { write_nul_file(run.file("UUPCB.DBF"), 450 + 3 * 252); },
       ending::completed,
       {},
       report_rule::not_checked},
      // What the user may not read or write.
      {"the NET file unreadable to the user",
       [](run_folder& run) { fs::permissions(run.file("NET"), fs::perms::none); },
       ending::trapped,
       {75},
       report_rule::untouched,
       nullptr,
       "",
       true},
      {"the report in a folder the user may not write",
       [](run_folder& run) {
         fs::create_directory(run.file("CLOSED"));
         fs::permissions(run.file("CLOSED"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
         set_configuration_line(run, 7, "CLOSED/Tervalis.PCB");
         fs::remove(run.file("Tervalis.PCB"));
       },
       ending::trapped,
       {75},
       report_rule::absent,
       nullptr,
       "",
       true},
  };
}

bool is_prefix(const std::string& prefix, const std::string& whole) {
  return prefix.size() <= whole.size() && whole.compare(0, prefix.size(), prefix) == 0;
}

// The folder of one run: the complete run's files, then `change`.
void prepare(run_folder& run, const fault_case& c, const std::function<void(run_folder&)>& change) {
  const bool report_on_small_disk = c.disk == disk_need::small;
  write_complete_run(run, report_on_small_disk ? "300" : "12");
  if (report_on_small_disk) {
    // Enough rows that the report outgrows the small disk.
    std::vector<std::string> net;
    const std::vector<std::string> twenty = fixture_lines("net_20.txt");
    for (int i = 0; i < 15; ++i) net.insert(net.end(), twenty.begin(), twenty.end());
    run.write_net(net);
  }
  if (c.unprivileged) make_world_writable(run);
  if (change) change(run);
}

TEST(HostileEnvironment, EveryFaultEndsInItsNumberedErrorOrTheSpecifiedResult) {
  if (!can_measure_memory()) std::cout << "[ NOTE     ] " << time_program << " missing: peak memory not checked\n";
  for (const fault_case& c : fault_cases()) {
    SCOPED_TRACE(c.name);
    if (c.unprivileged && !running_as_root()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": needs root to run as another user\n";
      continue;
    }
    run_folder run;
    std::optional<small_disk> disk;
    if (c.disk != disk_need::none) {
      disk.emplace(run.file("SMALL"), "16k");
      if (!disk->mounted()) {
        std::cout << "[ SKIPPED  ] " << c.name << ": cannot mount a tmpfs here (needs root and mount rights)\n";
        continue;
      }
      if (c.disk == disk_need::full) disk->fill();
    }
    prepare(run, c, c.make_fault);
    const auto inputs_before = prints_of_inputs(run);
    const run_outcome outcome = run_in(run, c.unprivileged);

    EXPECT_EQ(outcome.result.signal, 0) << "ended by a signal";
    EXPECT_LT(outcome.peak_memory_kib, peak_memory_limit_kib) << "peak memory";
    expect_inputs_unchanged(inputs_before, run);

    std::optional<run_outcome> reference;
    std::optional<run_folder> reference_run;
    if (c.report == report_rule::as_reference || c.report == report_rule::whole_lines ||
        c.report == report_rule::byte_prefix) {
      reference_run.emplace();
      prepare(*reference_run, c, c.report == report_rule::as_reference ? c.make_reference : nullptr);
      reference = run_in(*reference_run, c.unprivileged);
    }

    switch (c.end) {
      case ending::completed:
        EXPECT_EQ(outcome.result.exit_status, exit_completed) << outcome.result.output << outcome.result.errors;
        EXPECT_EQ(outcome.error_log, "");
        break;
      case ending::trapped: {
        EXPECT_EQ(outcome.result.exit_status, exit_failed) << outcome.result.errors;
        bool matched = false;
        for (int number : c.numbers) {
          if (outcome.error_log == pinned_log_line(log_text_for(number))) {
            matched = true;
            ASSERT_FALSE(outcome.screen.empty());
            EXPECT_EQ(outcome.screen[0], screen_text_for(number));
          }
        }
        EXPECT_TRUE(matched) << "error log: " << outcome.error_log << "\nscreen:\n" << outcome.result.output;
        break;
      }
      case ending::trap_failed: {
        EXPECT_EQ(outcome.result.exit_status, exit_failed) << outcome.result.errors;
        // The log is as it was: a directory stays one, a device took nothing,
        // a read-only log keeps its old lines.
        if (outcome.error_log != "<directory>") {
          EXPECT_EQ(outcome.error_log, c.error_log_before);
        }
        // The standard text starts a new screen line; what was on the
        // screen stays around it.
        int standard_text_rows = 0;
        for (int number : c.numbers)
          standard_text_rows += rows_starting_with(outcome.screen, standard_texts.at(number));
        EXPECT_EQ(standard_text_rows, 1) << outcome.result.output;
        // The trap ran once: at most one error screen.
        EXPECT_LE(error_screens(outcome.screen), 1);
        break;
      }
    }

    switch (c.report) {
      case report_rule::untouched:
        EXPECT_EQ(outcome.report, old_report);
        break;
      case report_rule::absent:
        EXPECT_FALSE(outcome.report.has_value());
        break;
      case report_rule::not_checked:
        break;
      case report_rule::as_reference:
        EXPECT_EQ(outcome.result.exit_status, reference->result.exit_status);
        EXPECT_EQ(outcome.report, reference->report);
        EXPECT_EQ(outcome.screen, reference->screen);
        EXPECT_EQ(outcome.error_log, reference->error_log);
        break;
      case report_rule::whole_lines:
      case report_rule::byte_prefix: {
        ASSERT_TRUE(reference->report.has_value());
        ASSERT_EQ(reference->result.exit_status, exit_completed);
        const bool on_small_disk = c.disk == disk_need::small;
        const std::string report = on_small_disk ? read_file(run.file("SMALL/Tervalis.PCB")) : *outcome.report;
        const std::string& complete = *reference->report;
        EXPECT_TRUE(is_prefix(report, complete)) << report;
        EXPECT_LT(report.size(), complete.size());
        if (c.report == report_rule::whole_lines) {
          EXPECT_TRUE(report.empty() || report.ends_with("\r\n")) << report;
        }
        break;
      }
    }
  }
}

}  // namespace
}  // namespace tervalis::testing
