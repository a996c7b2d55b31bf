/*
 * Checks a configuration ahead of a run: it reads the nine lines, goes through the files they name
 * much as the run's sections would, and prints what it found, followed by the problems.
 * check_configuration drives this or, for paths_only, has the folders of the files a run writes
 * listed instead. The checking object keeps the results of its steps in members that later steps
 * and the printed lines rely on, so the order of the steps matters. Numbered errors are caught
 * step by step, so one bad file need not hide the problems of another.
 */
#include "driver/configuration_check.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "dbfile/binary_file.h"
#include "driver/configuration.h"
#include "driver/exit_status.h"
#include "driver/net_file_count.h"
#include "driver/run.h"
#include "driver/run_diagnostics.h"
#include "errors/diagnostic.h"
#include "errors/dos_error.h"
#include "files/dos_path.h"
#include "os/file_bytes.h"
#include "os/file_identity.h"
#include "os/lock_holder.h"
#include "os/system_calls.h"
#include "os/write_probe.h"
#include "report/exclusion.h"
#include "report/mail_run.h"
#include "report/newsgroup_directory.h"
#include "report/posting.h"

namespace tervalis {

namespace {

// check_postings skips these before the newsgroup rows and nine_lines subtracts them: a post log
// of 20 lines has 15 newsgroup lines.
constexpr int post_log_header_lines = 5;

std::string current_folder() {
  std::string here;
  return system_calls::current_directory(here) ? here : std::string();
}

// "1 line", "20 lines".
std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Where a configured name leads, found as a run's opening finds it but
// without opening anything.
struct found_file {
  bool valid_name = false;
  std::string path;  // resolved, as the run would open it
  // Empty both for an invalid name and for a path where nothing was found; valid_name tells the
  // two apart.
  std::optional<file_facts> facts;
};

found_file find_file(std::string_view name) {
  found_file found;
  found.valid_name = try_resolve_dos_path(name, found.path);
  if (found.valid_name) found.facts = facts_of_path(found.path);
  return found;
}

// What a configuration line names, and what the check found there.
struct line_report {
  std::string facts;  // "20 lines, 1,234 bytes", or why nothing was found
};

// Call read_configuration_file first, and nine_lines after check_the_run, since it prints what the
// steps left behind. An empty optional means that its step failed or was not reached. The context
// and the command are held by reference and must outlive the object.
class configuration_check {
 public:
  configuration_check(run_context& context, const std::string& command)
      : context_(context), command_(command), here_(current_folder()) {}

  // False when the configuration itself cannot be read.
  bool read_configuration_file();
  void check_the_run();
  std::string nine_lines() const;
  bool failed() const { return failed_; }
  // How the lines of the file on configuration line `line` end, as far as
  // the check read it: Linux line ends once a warning said so.
  std::string line_ends(int line) const;

 private:
  const configuration& config() const { return context_.config; }

  // Runs `step`; a numbered error it raises is told as the run would tell
  // it. True when the step completed.
  template <typename Step>
  bool attempt(Step step) {
    // A step that stores its result last leaves the member empty when it fails. Exceptions other
    // than dos_error pass through to the catch in check_configuration.
    try {
      step();
      return true;
    } catch (dos_error& failure) {
      failed_ = true;
      tell_failure(context_, failure.number(), failure.context());
      return false;
    }
  }

  // "PATH: " as found, or where it was looked for; "" when the name is not
  // a valid one (the failure says why).
  std::string where(const found_file& found) const {
    if (!found.valid_name) return "not a valid name";
    const std::string shown = absolute_path(found.path, here_);
    return found.facts ? shown : "looked for as " + shown + ", not there";
  }

  // Tells that another run holds the file now, when one does.
  void tell_a_held_lock(const found_file& found, const file_role& role) {
    // The lock is looked up by the file's identity, so the file must exist. A lock held by another
    // run is only a warning and leaves failed_ alone.
    if (!found.facts || !found.facts->is_regular_file) return;
    const std::optional<long> holder = process_holding_lock(found.facts->identity);
    if (!holder) return;
    error_context file = configured_file(context_, role);
    file.resolved_path = found.path;
    tell_warning(context_, file,
                 "another run (process " + std::to_string(*holder) +
                     ") holds it now; a run would wait for it up to 60 seconds, then fail with error 70");
  }

  // A failure that opening `found` for writing or appending would meet.
  void probe_writing(const found_file& found, const file_role& role, int channel) {
    if (!found.valid_name) return;
    const int system_error = write_access_error(found.path);
    if (system_error == 0) return;
    // No exception is thrown here, so the error's context is put together by hand and failed_ is
    // set directly.
    error_context file = configured_file(context_, role);
    file.resolved_path = found.path;
    file.channel = channel;
    file.system_error = system_error;
    failed_ = true;
    tell_failure(context_, dos_error_for_errno(system_error, false), file);
  }

  std::int64_t count_lines(std::string_view path, int channel, const file_role& role) {
    context_.files.open(path, channel, open_mode::reading, role);
    // With the largest possible limit, skip_lines runs to the end of the file, and the number it
    // gives is the line count.
    const std::int64_t count = context_.files.skip_lines(channel, std::numeric_limits<std::int64_t>::max());
    context_.files.close(channel);
    return count;
  }

  void check_post_log();
  void check_net_file();
  void check_report();
  void check_database();
  void check_postings();

  run_context& context_;
  const std::string& command_;
  const std::string here_;
  bool failed_ = false;

  std::optional<std::int64_t> post_log_lines;  // after the six-line rule
  std::optional<std::int32_t> net_lines;
  std::optional<file_identity> net_identity;
  std::optional<std::int16_t> entries;
  std::int32_t skip = 0;
  std::optional<std::int32_t> database_records;
  std::string database_failure;
  bool listed_lines_taken_apart = false;
};

bool configuration_check::read_configuration_file() {
  const found_file found = find_file(command_);
  tell_a_held_lock(found, configuration_file_role(context_));
  const bool read = attempt([&] {
    // Reads as read_configuration does, but leaves out hold_for_the_run: the check tells of
    // another run's lock instead of claiming the file for itself.
    context_.files.open(command_, configuration_channel, open_mode::reading, configuration_file_role(context_));
    read_configuration_lines(context_);
    context_.files.close(configuration_channel);
  });
  tell_notices(context_);
  return read;
}

void configuration_check::check_post_log() {
  const std::string& post_log = config().post_log();
  attempt([&] { post_log_lines = count_lines(post_log, post_log_count_channel, post_log_role); });
  tell_notices(context_);
  // An empty optional is unequal to 6 as well, so a failed count also ends here. Write access is
  // probed only for six lines, because a run then appends to the file.
  if (post_log_lines != 6) return;
  const found_file found = find_file(post_log);
  const bool failures_before = failed_;
  probe_writing(found, post_log_role, post_log_count_channel);
  if (failed_ != failures_before) return;
  tell_warning(context_, configured_file(context_, post_log_role),
               "it has six lines, so a run appends an empty line to it");
  // Counted as it will be after the run's append, so nine_lines tells of 7 lines, 2 of them after
  // the header.
  post_log_lines = 7;
}

void configuration_check::check_net_file() {
  attempt([&] {
    const net_file_count count = count_net_file(context_.files, config().net_file(), net_channel, net_file_role);
    net_lines = count.lines;
    net_identity = count.at_open.identity;
  });
  tell_notices(context_);
  attempt([&] { entries = entries_to_keep(context_); });
  if (!net_lines || !entries) return;
  skip = lines_to_skip(context_, *net_lines, *entries);
}

void configuration_check::check_report() {
  const found_file report = find_file(config().report_file());
  if (!attempt([&] { refuse_a_report_over_an_input(context_, command_); })) return;
  // Compares identities, not names, so another spelling of the same file is caught. A report that
  // does not exist yet has no facts and cannot match.
  if (report.facts && net_identity && report.facts->identity == *net_identity) {
    error_context file = configured_file(context_, report_file_role);
    file.resolved_path = report.path;
    file.channel = mail_run_report_channel;
    file.broken_rule = report_is_the_net_file;
    failed_ = true;
    tell_failure(context_, file_already_open, file);
    return;
  }
  if (!report.valid_name) {
    // Resolves the invalid name once more in the raising form, so that its numbered error goes
    // through attempt; the second function adds the channel and role, which resolve_dos_path is
    // not given.
    attempt([&] {
      adding_context([&] { resolve_dos_path(config().report_file()); },
                     [&](dos_error& failure) {
                       failure.context().name_as_written = config().report_file();
                       failure.context().channel = mail_run_report_channel;
                       name_the_file(failure.context(), report_file_role);
                     });
    });
    return;
  }
  probe_writing(report, report_file_role, mail_run_report_channel);
  tell_a_held_lock(report, report_file_role);
}

void configuration_check::check_database() {
  std::int16_t database = -1;
  bin_open(config().gateway_database(), database, database_failure);
  std::string length_failure;
  const std::int32_t length = bin_length(database, length_failure);
  if (database != -1 && length == -1) database_failure = length_failure;
  bin_close(database);
  if (database_failure.empty()) database_records = database_record_count(length);
}

void configuration_check::check_postings() {
  // The rows of the section, as the run takes them apart, without writing.
  exclusion_list exclusions;
  exclusions.role = exclusion_file_role;
  const std::string& choice = config().newsgroup_choice();
  // Only the first record is tried. Its newsgroup name goes through is_excluded, so that trouble
  // with the exclusion file comes out even if the post log lists no newsgroup.
  if (choice == "Y" && database_records && *database_records > 0) {
    std::int16_t database = -1;
    bin_open(config().gateway_database(), database);
    // Filled with blanks because bin_read leaves the bytes that a short read does not reach as
    // they were. Reading this block serves only to move the position to the first record.
    std::string block(database_leading_block, ' ');
    bin_read(database, block);
    block.assign(database_record_block, ' ');
    bin_read(database, block);
    bin_close(database);
    if (!attempt(
            [&] { is_excluded(context_.files, exclusions, config().exclusion_file(), newsgroup_name_of(block)); })) {
      return;
    }
  }
  attempt([&] {
    channel_table& files = context_.files;
    files.open(config().post_log(), post_log_channel, open_mode::reading, post_log_role);
    for (int line = 0; line < post_log_header_lines; ++line) files.skip_line(post_log_channel);
    std::string line;
    while (!files.at_end(post_log_channel)) {
      files.read_line_into(post_log_channel, line);
      const std::string name = posting_newsgroup_name(line);
      // Excluded rows are passed over before they are taken apart, so a malformed one is no error
      // here.
      if (is_excluded(files, exclusions, config().exclusion_file(), name)) continue;
      adding_context([&] { posting_row(line, name); },
                     [&](dos_error& failure) { files.describe(post_log_channel, failure.context()); });
    }
    files.close(post_log_channel);
  });
  tell_notices(context_);
}

// The order carries results forward: check_net_file leaves the identity that check_report
// compares, and check_database the record count that check_postings needs. Numbered errors are
// caught inside each step, so the next one still runs.
void configuration_check::check_the_run() {
  attempt([&] { refuse_a_json_file_over_a_run_file(context_, command_); });
  check_post_log();
  check_net_file();
  check_report();
  if (net_lines && entries) {
    // The listed lines, taken apart and added up as the mail-run section does.
    attempt([&] {
      channel_table& files = context_.files;
      files.open(config().net_file(), net_channel, open_mode::reading, net_file_role);
      adding_context(
          [&] {
            // skip_lines stops short at the end of the file and just gives a smaller number; the
            // extra skip_line then raises the past-the-end error.
            if (files.skip_lines(net_channel, skip) < skip) files.skip_line(net_channel);
          },
          [&](dos_error& failure) {
            if (*entries < 0 && failure.number() == input_past_end_of_file) {
              failure.context().broken_rule = "line 4 is negative, so " + std::to_string(skip) +
                                              " lines are to be skipped, but " + failure.context().broken_rule;
            }
          });
      mail_run_totals totals;
      std::string line;
      while (!files.at_end(net_channel)) {
        files.read_line_into(net_channel, line);
        // The totals are thrown away; what matters is whether each line can be taken apart and
        // added.
        adding_context([&] { add_to_totals(totals, parse_mail_run_line(line)); },
                       [&](dos_error& failure) { files.describe(net_channel, failure.context()); });
      }
      files.close(net_channel);
      listed_lines_taken_apart = true;
    });
  }
  const std::string& choice = config().newsgroup_choice();
  check_database();
  if (choice == "Y" && !database_failure.empty()) tell_an_unread_database(context_, database_failure);
  if (choice == "Y" || choice == "N") check_postings();
}

// Searches the messages told so far, so it depends on their wording and must run after
// tell_notices. Without a matching message the answer is DOS line ends.
std::string configuration_check::line_ends(int line) const {
  const std::string named = "(configuration line " + std::to_string(line);
  for (const std::string& told : context_.messages.lines()) {
    const std::size_t at = told.find(named);
    if (at == std::string::npos || told.find("Linux line ends") == std::string::npos) continue;
    // If the number ends the message, the index equals size(), where a const string gives a NUL,
    // so nothing matches.
    const char after = told[at + named.size()];
    if (after == ')' || after == ',') return "Linux line ends, so it reads as one line";
  }
  return "DOS line ends";
}

// Looks the files up again while printing, so places and sizes are those of this moment, while
// line and record counts come from the earlier steps.
std::string configuration_check::nine_lines() const {
  const auto shown = [this](int line, std::string_view role, const std::string& facts) {
    return "line " + std::to_string(line) + ", " + std::string(role) + " " + quoted_name(config().lines[line - 1]) +
           ": " + facts + "\n";
  };
  const auto file_facts_text = [this](const std::string& name, std::string_view what) {
    const found_file found = find_file(name);
    std::string text = where(found);
    if (found.facts && found.facts->is_directory) return text + ", a folder";
    if (found.facts) text += ", " + counted(found.facts->size, "byte", "bytes");
    if (!what.empty() && found.facts) text += ", " + std::string(what);
    return text;
  };
  const std::string& choice = config().newsgroup_choice();
  const bool postings = choice == "Y" || choice == "N";
  std::string out;
  out += shown(1, "NET file",
               file_facts_text(config().net_file(),
                               net_lines ? counted(*net_lines, "line", "lines") + ", " + line_ends(1) : ""));
  std::string database = database_records ? counted(*database_records, "record", "records") : database_failure;
  if (choice != "Y") database += database.empty() ? "not read: line 8 is not Y" : "; not read: line 8 is not Y";
  out += shown(2, "gateway database", file_facts_text(config().gateway_database(), database));
  out += shown(3, "exclusion file",
               file_facts_text(config().exclusion_file(),
                               postings ? "read when a newsgroup is listed" : "not read: line 8 is neither Y nor N"));
  std::string listed = "not a number a run can use";
  if (entries && net_lines) {
    // With 20 lines and a skip of 15, the last 5 are listed. A skip of 25 would give -5 and is
    // held at 0; the 64-bit subtraction cannot overflow.
    const std::int64_t rows = std::max<std::int64_t>(0, std::int64_t{*net_lines} - skip);
    listed = "the last " + std::to_string(rows) + " of the NET file's " + counted(*net_lines, "line", "lines") +
             (rows == 1 ? " is" : " are") + " listed";
    if (!listed_lines_taken_apart) listed += ", as far as it can be read";
  } else if (entries) {
    listed = "up to " + std::to_string(*entries) + " mail runs are listed";
  }
  out += shown(4, "mail runs to list", listed);
  out += shown(5, "BBS name", "read, not used");
  out += shown(6, "unused line", "read, not used");
  const found_file report = find_file(config().report_file());
  std::string report_facts = where(report);
  if (report.facts) {
    report_facts += ", " + counted(report.facts->size, "byte", "bytes") + ", emptied and rewritten by a run";
  } else if (report.valid_name) {
    // A missing report is no fault, as a run creates it, so this replaces the "not there" text
    // from where.
    report_facts = "not there yet: created at " + absolute_path(report.path, here_);
  }
  out += shown(7, "report file", report_facts);
  out += shown(8, "sections",
               choice == "Y"   ? "the mail-run statistics, the newsgroup directory and the posting statistics"
               : choice == "N" ? "the mail-run statistics and the posting statistics"
                               : "the mail-run statistics alone (neither Y nor N)");
  std::string post_log_facts;
  if (post_log_lines) {
    const std::int64_t data = *post_log_lines - post_log_header_lines;
    post_log_facts = counted(*post_log_lines, "line", "lines");
    // Left out for a file shorter than the header: 3 lines would give -2.
    if (data >= 0) post_log_facts += " (" + counted(data, "newsgroup line", "newsgroup lines") + " after the header)";
    post_log_facts += ", " + line_ends(9);
  }
  out += shown(9, "post log", file_facts_text(config().post_log(), post_log_facts));
  return out;
}

// The folder a file is (or will be) in, absolute and without "." or ".."
// parts (systemd takes no other form).
std::string folder_of(const std::string& path, const std::string& here) {
  // For /srv/a/../b/report.txt the parent is /srv/a/../b, which becomes /srv/b. This works on the
  // text alone and follows no links.
  std::string folder = std::filesystem::path(absolute_path(path, here)).parent_path().lexically_normal().string();
  // Normalising /srv/b/. leaves a slash at the end, which is cut off; the length test keeps the
  // root folder whole.
  if (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
  return folder.empty() ? here : folder;
}

// Prints the folders of the report, the post log and any JSON file, and the current folder, one to
// a line without repeats. When one configured name is invalid the other is still tried, but no
// folder is printed and the status is exit_failed.
int print_paths(run_context& context, const check_request& request) {
  const std::string here = current_folder();
  std::vector<std::string> folders;
  bool valid = true;
  const auto add = [&](const std::string& folder) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  };
  for (const file_role& role : {report_file_role, post_log_role}) {
    std::string path;
    try {
      path = resolve_dos_path(context.config.lines[role.configuration_line - 1]);
    } catch (dos_error& failure) {
      error_context& file = failure.context();
      // Only role, line and name are copied, so whatever else the error already carries stays.
      const error_context named = configured_file(context, role);
      file.role = named.role;
      file.configuration_line = named.configuration_line;
      file.name_as_written = named.name_as_written;
      tell_failure(context, failure.number(), file);
      valid = false;
      continue;
    }
    add(folder_of(path, here));
  }
  add(here);
  if (!request.json_file.empty()) add(folder_of(request.json_file, here));
  if (!valid) return exit_failed;
  std::string out;
  for (const std::string& folder : folders) out += folder + "\n";
  return write_all(standard_output, out) ? exit_completed : exit_failed;
}

std::string message_lines(const standard_error_lines& messages) {
  std::string out;
  for (const std::string& line : messages.lines()) out += line + "\n";
  return out;
}

}  // namespace

// Problems go to standard error when only the paths are asked for, so that standard output holds
// nothing but folders; otherwise they follow the nine lines on standard output. Without
// paths_only, the status is exit_completed only when no step failed and both writes succeeded.
int check_configuration(run_context& context, const std::string& command, const check_request& request) {
  int status = exit_failed;
  bool printed = true;
  try {
    context.json_file = request.json_file;
    configuration_check check(context, command);
    if (!check.read_configuration_file()) {
      // Nothing more can be told.
    } else if (request.paths_only) {
      status = print_paths(context, request);
    } else {
      check.check_the_run();
      printed = write_all(standard_output, check.nine_lines());
      status = check.failed() ? exit_failed : exit_completed;
    }
  } catch (...) {
    // Reached by exceptions that attempt lets through, such as a failed allocation; the line is
    // added before the messages are gathered below.
    context.messages.add_diagnostic("the check could not be completed");
    status = exit_failed;
  }
  const std::string problems = message_lines(context.messages);
  if (request.paths_only) {
    write_all(2, problems);
  } else {
    // The write stands first in the condition, so the problems are still written when printing the
    // nine lines failed.
    printed = write_all(standard_output, problems) && printed;
  }
  return printed ? status : exit_failed;
}

}  // namespace tervalis
