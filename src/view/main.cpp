// tervalis-view: shows, converts and checks a report (a BBS display file).
//
// Exit status 0 when the file was shown or written (or --check found
// nothing), 1 when it could not be read, the output could not be written or
// --check listed a finding, 2 for a command line that is not usable.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "errors/dos_error.h"
#include "os/console.h"
#include "os/exclusive_lock.h"
#include "os/file_bytes.h"
#include "os/file_identity.h"
#include "os/interruption.h"
#include "os/lock_holder.h"
#include "terminal/terminal.h"
#include "values/clock.h"
#include "version.h"
#include "view/command_options.h"
#include "view/display_check.h"
#include "view/display_file.h"
#include "view/json_value.h"
#include "view/mail_run_chart.h"
#include "view/message_text.h"
#include "view/output_forms.h"
#include "view/png_picture.h"
#include "view/renderers.h"
#include "view/sauce_record.h"

namespace {

constexpr int exit_shown = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

int complain(const std::string& message) {
  std::fprintf(stderr, "tervalis-view: %s\n", message.c_str());
  return exit_failed;
}

// The terminal form, with --color and the environment deciding colours.
tervalis::view::terminal_form terminal_form_for(const tervalis::view::command_options& options) {
  using namespace tervalis;
  using namespace tervalis::view;
  terminal_settings terminal = settings_for_standard_output();
  const colour_choice choice = colour_choice_from(options.colours, std::getenv("FORCE_COLOR"), std::getenv("NO_COLOR"));
  if (choice == colour_choice::always) {
    terminal.live = true;
    if (terminal.colours == colour_mode::none) terminal.colours = colour_mode::ansi16;
  } else if (choice == colour_choice::never) {
    terminal.colours = colour_mode::none;
  }
  return terminal_form{terminal.live, terminal.colours};
}

long long seconds_of(std::chrono::milliseconds wait) {
  return std::chrono::duration_cast<std::chrono::seconds>(wait).count();
}

// A report is read either before a run starts on it or after it ends: the
// viewer waits for the run's lock as long as a second run would, and says
// at once that it waits.
tervalis::read_lock_wait report_lock_wait(const std::string& shown_name) {
  tervalis::read_lock_wait wait;
  wait.most = tervalis::run_lock_wait;
  wait.told_held = [shown_name](int descriptor) {
    const auto facts = tervalis::facts_of_descriptor(descriptor);
    const auto holder = facts ? tervalis::process_holding_lock(facts->identity) : std::nullopt;
    const std::string process = holder ? " (process " + std::to_string(*holder) + ")" : "";
    std::fprintf(
        stderr, "tervalis-view: waiting for another run%s to finish with report \"%s\"; giving up after %lld seconds\n",
        process.c_str(), shown_name.c_str(), seconds_of(tervalis::run_lock_wait));
  };
  return wait;
}

// The charts for --chart, from the run's JSON, which must be of the run
// that wrote the report; false (and the reason told) when they cannot be.
bool chart_additions(const tervalis::view::command_options& options, std::string_view report,
                     const std::string& shown_name, tervalis::view::page_additions& additions) {
  using namespace tervalis;
  using namespace tervalis::view;
  const std::string json_name = escaped_for_message(options.chart_file);
  std::string json;
  if (!read_whole_file(options.chart_file, json)) {
    complain("cannot read " + json_name + ": " + std::strerror(errno));
    return false;
  }
  chart_figures figures;
  try {
    figures = chart_figures_from(parse_json(json));
  } catch (const std::runtime_error& error) {  // json_error, chart_error
    complain(json_name + ": " + error.what());
    return false;
  }
  const auto report_run = report_run_time(report);
  if (!report_run) {
    complain(shown_name + " has no title line with the date and time of its run to match " + json_name + " against");
    return false;
  }
  if (report_run->first != figures.run_date || report_run->second != figures.run_time) {
    complain(json_name + " is of the run of " + escaped_for_message(figures.run_date) + " at " +
             escaped_for_message(figures.run_time) + ", " + shown_name + " of the run of " +
             escaped_for_message(report_run->first) + " at " + escaped_for_message(report_run->second));
    return false;
  }
  additions.style = chart_style();
  additions.below = chart_section(figures);
  return true;
}

// Why an output cannot go to a target of this kind, or nullptr.
const char* refusal_reason(tervalis::output_target::kind what) {
  using kind = tervalis::output_target::kind;
  switch (what) {
    case kind::directory:
      return "it is a directory";
    case kind::socket:
      return "it is a socket";
    case kind::block_device:
      return "it is a block device";
    default:
      return nullptr;
  }
}

// The file named by -o or --png, links followed, written as the output
// comes. Why it cannot be written is told at the end, when the input has
// been read to its end: a file that cannot be read is told first, as when
// the output was written only after the whole input was read.
class output_file {
 public:
  // `input`: the file being read in pieces, if any; written in place, it
  // would be overwritten before it is read, so its output is held whole.
  output_file(const std::string& name, std::optional<tervalis::file_identity> input) : name_(name), input_(input) {}

  void write(std::string_view bytes) {
    if (!started_) start();
    if (!failure_.empty()) return;
    if (holding_) {
      held_.append(bytes);
    } else if (!writer_->write(bytes)) {
      failure_ = std::strerror(errno);
    }
  }

  // The exit status, the failure told.
  int finish() {
    if (!started_) start();
    if (failure_.empty() && !((!holding_ || writer_->write(held_)) && writer_->finish())) {
      failure_ = std::strerror(errno);
    }
    if (!failure_.empty())
      return complain("cannot write " + tervalis::view::escaped_for_message(name_) + ": " + failure_);
    return exit_shown;
  }

 private:
  void start() {
    using namespace tervalis;
    started_ = true;
    output_target target;
    if (!find_output_target(name_, target)) {
      failure_ = std::strerror(errno);
    } else if (const char* reason = refusal_reason(target.what)) {
      failure_ = reason;
    } else {
      holding_ = target.what == output_target::kind::linked_regular && target.identity == input_;
      writer_.emplace(target);
    }
  }

  std::string name_;
  std::optional<tervalis::file_identity> input_;
  std::optional<tervalis::output_target_writer> writer_;
  bool holding_ = false;
  std::string held_;     // while holding_
  std::string failure_;  // why it cannot be written, once known
  bool started_ = false;
};

// The output written whole to the file `name` (--png).
int write_output_file(const std::string& name, const std::string& output) {
  output_file file(name, std::nullopt);
  file.write(output);
  return file.finish();
}

// The file could not be read (errno says why).
int cannot_read(const std::string& shown_name) {
  if (errno == EWOULDBLOCK) {
    return complain("cannot read " + shown_name + ": another run still held it after " +
                    std::to_string(seconds_of(tervalis::run_lock_wait)) + " seconds");
  }
  if (errno == tervalis::held_without_sharing_errno) {
    return complain("cannot read " + shown_name + ": another program still held it open without sharing it after " +
                    std::to_string(seconds_of(tervalis::run_lock_wait)) + " seconds");
  }
  return complain("cannot read " + shown_name + ": " + tervalis::system_error_text(errno));
}

// Enough output to be worth a write.
constexpr std::size_t output_piece = 65536;

// The forms written as the file is read (--html, --text, --to, the
// terminal's, and --check, whose listing waits for the end): a regular
// file in pieces, its SAUCE record read first from its end; standard input
// or another file that cannot seek whole first, as it must be to find the
// record at its end. Standard output and -o's file take the output as it
// comes.
int streamed_output(const tervalis::view::command_options& options, const std::string& shown_name) {
  using namespace tervalis;
  using namespace tervalis::view;
  std::string held;  // read but not yet taken by the stream
  file_in_pieces file;
  bool whole = true;
  if (options.file == "-") {
    if (!read_whole_file(options.file, held)) return cannot_read(shown_name);
  } else {
    // The shared lock is held until the whole file is read.
    if (!open_in_pieces(options.file, file, report_lock_wait(shown_name))) return cannot_read(shown_name);
    whole = !file.seekable;
  }
  // Closes the file however this ends.
  struct closing {
    file_in_pieces& file;
    ~closing() { close_in_pieces(file); }
  } closer{file};
  std::vector<char> buffer(output_piece);
  bool at_end = options.file == "-";
  const auto read_more = [&]() -> bool {
    const long got = read_piece(file, buffer.data(), buffer.size());
    if (got < 0) return false;
    if (got == 0) at_end = true;
    held.append(buffer.data(), static_cast<std::size_t>(got));
    return true;
  };
  if (whole && options.file != "-") {
    while (!at_end) {
      if (!read_more()) return cannot_read(shown_name);
    }
  }

  // The file's end: the SAUCE record, and for --check its comment block.
  std::string end_bytes;
  const std::size_t file_size = whole ? held.size() : static_cast<std::size_t>(file.size);
  if (!whole && !read_file_end(file, sauce_record_size + sauce_comment_block_size, end_bytes)) {
    return cannot_read(shown_name);
  }
  const std::string_view file_end = whole ? std::string_view(held) : std::string_view(end_bytes);
  const std::optional<sauce_record> record = find_sauce_record(file_end);
  const std::size_t block_offset = file_size - file_end.size() + sauce_block_offset(file_end);

  if (options.form == output_form::check) {
    display_check check;
    for (;;) {
      check.take(held);
      held.clear();
      if (at_end) break;
      if (!read_more()) return cannot_read(shown_name);
    }
    const std::vector<display_finding> findings = check.finish(file_size, block_offset);
    if (!write_all(standard_output, check_listing(options.file == "-" ? "(standard input)" : shown_name, findings))) {
      return complain(std::string("cannot write the output: ") + std::strerror(errno));
    }
    return findings.empty() ? exit_shown : exit_failed;
  }

  page_additions additions;
  if (!options.chart_file.empty()) {
    // The title line comes first in a report: only the bytes up to it are
    // held to check the charts' run against it.
    while (!at_end && !report_run_time(held)) {
      if (!read_more()) return cannot_read(shown_name);
    }
    if (!chart_additions(options, held, shown_name, additions)) return exit_failed;
  }

  output_stream stream(options, record, read_system_clock(), additions, terminal_form_for(options));
  std::optional<output_file> to_file;
  if (!options.output_file.empty()) {
    to_file.emplace(options.output_file, file.seekable ? std::optional(file.identity) : std::nullopt);
  }
  const auto write_pending = [&]() -> bool {
    if (stream.pending().empty()) return true;
    if (to_file) {
      to_file->write(stream.pending());
    } else if (!write_all(standard_output, stream.pending())) {
      return false;
    }
    stream.pending().clear();
    return true;
  };
  const auto cannot_write = [] { return complain(std::string("cannot write the output: ") + std::strerror(errno)); };
  for (;;) {
    stream.take(held);
    held.clear();
    if (stream.pending().size() >= output_piece && !write_pending()) return cannot_write();
    if (at_end || stream.stopped()) break;
    if (!read_more()) return cannot_read(shown_name);
  }
  stream.finish();
  if (!write_pending()) return cannot_write();
  return to_file ? to_file->finish() : exit_shown;
}

int view_file(int argument_count, char** arguments) {
  using namespace tervalis;
  using namespace tervalis::view;
  const command_options options =
      read_command_options(std::vector<std::string>(arguments + 1, arguments + argument_count));
  if (options.help) {
    return write_all(standard_output, usage_text()) ? exit_shown : exit_failed;
  }
  if (options.version) {
    return write_all(standard_output, std::string("tervalis-view ") + version_text + "\n") ? exit_shown : exit_failed;
  }
  if (!options.problem.empty()) {
    std::fprintf(stderr, "tervalis-view: %s\n%s\n", options.problem.c_str(), usage_hint);
    return exit_usage;
  }

  // A file being replaced is removed when a signal ends the process midway,
  // rather than left beside its target. Only then: the watch is a thread.
  std::optional<blocked_interruptions> blocked;
  std::optional<interruption_watch> watch;
  if (!options.output_file.empty() || (!options.png_file.empty() && options.png_file != "-")) {
    blocked.emplace();
    watch.emplace(*blocked, interruption_hooks{[](int) { remove_unfinished_replacements(); }, {}, {}});
  }

  const std::string shown_name = options.file == "-" ? "standard input" : escaped_for_message(options.file);
  const bool streamed = options.form == output_form::automatic || options.form == output_form::html ||
                        options.form == output_form::text || options.form == output_form::converted ||
                        options.form == output_form::check;
  if (streamed) return streamed_output(options, shown_name);
  std::string bytes;
  if (!read_whole_file(options.file, bytes, report_lock_wait(shown_name))) return cannot_read(shown_name);

  std::string output;
  switch (options.form) {
    case output_form::info: {
      const auto record = find_sauce_record(bytes);
      if (!record) return complain(shown_name + " has no SAUCE record");
      output = sauce_description(*record);
      break;
    }
    default: {  // --png
      const display_document document = parse_display_file(bytes);
      try {
        output = png_picture(document, options.ice || document.ice);
      } catch (const png_picture_error& error) {
        return complain(error.what());
      }
      if (options.png_file == "-") break;
      return write_output_file(options.png_file, output);
    }
  }
  if (!write_all(standard_output, output)) {
    return complain(std::string("cannot write the output: ") + std::strerror(errno));
  }
  return exit_shown;
}

}  // namespace

int main(int argument_count, char** arguments) {
  tervalis::keep_standard_streams_binary();
  // A file too large for the memory left fails like any other file.
  int status = exit_failed;
  try {
    status = view_file(argument_count, arguments);
  } catch (const std::bad_alloc&) {
    status = complain("out of memory");
  }
  // The console as the shell had it (Windows: the terminal form set it up).
  tervalis::restore_terminal();
  return status;
}
