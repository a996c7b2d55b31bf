// Program entry: takes the command text, sets up the screen's renderer and
// the signal watch, and runs; the exit status tells how the run ended.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "driver/configuration_check.h"
#include "driver/exit_status.h"
#include "driver/help_text.h"
#include "driver/run.h"
#include "driver/run_diagnostics.h"
#include "driver/run_options.h"
#include "errors/printable_text.h"
#include "os/console.h"
#include "os/file_bytes.h"
#include "os/file_change_watch.h"
#include "os/interruption.h"
#include "os/standard_streams.h"
#include "terminal/standard_error.h"
#include "terminal/terminal.h"
#include "values/command_line.h"
#include "version.h"

namespace {

// What an interrupted run tells on standard error: only this line, as the
// run's other lines may be half made by then.
tervalis::standard_error_lines interruption_note(const tervalis::run_context& context, int signal) {
  std::string note = "interrupted by " + std::string(tervalis::signal_name(signal));
  if (context.report_incomplete.load()) note += "; the report \"" + context.config.report_file() + "\" is incomplete";
  tervalis::standard_error_lines lines;
  lines.add_diagnostic(note);
  return lines;
}

// A command line that cannot be used: one line saying why, one where to
// look.
int usage_problem(const std::string& problem) {
  const std::string shown = tervalis::escaped_unprintable(problem, tervalis::escape_style::hexadecimal);
  std::fprintf(stderr, "tervalis: %s\n%s\n", shown.c_str(), tervalis::run_usage_hint);
  return tervalis::exit_usage;
}

}  // namespace

int main(int argument_count, char** arguments) {
  using namespace tervalis;
  // Before anything is opened: no file of the run may become standard
  // output or error.
  open_closed_standard_streams();
  // Failures of pipes and file-size limits must arrive as numbered errors,
  // not as signals that end the run without a word.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  keep_standard_streams_binary();
  const run_options options = read_run_options(argument_count, arguments);
  if (!options.problem.empty()) return usage_problem(options.problem);
  // The words after the options, as if they were the whole command line.
  const int command_words = argument_count - options.first_command_word + 1;
  const char* const* const command_line = arguments + options.first_command_word - 1;
  const std::string command = command_text(command_words, command_line);
  if (command == "--VERSION") {
    std::printf("Tervalis %s\n", version_text);
    return exit_completed;
  }
  if (asks_for_help(command)) {
    const std::string_view help = help_text();
    std::fwrite(help.data(), 1, help.size(), stdout);
    return std::fflush(stdout) == 0 ? exit_completed : exit_failed;
  }
  if (options.check) {
    if (command.empty()) return usage_problem("--check needs a configuration file");
    run_context context;
    context.typed_configuration_name = command_tail(command_words, command_line);
    return check_configuration(context, command, {options.paths_only, options.json_file});
  }
  // Before any thread starts, so that every thread lets SIGIO through
  // whatever the caller blocked, and keeps the watched signals blocked.
  take_change_notice_signal();
  const blocked_interruptions blocked;
  run_context context;
  context.typed_configuration_name = command_tail(command_words, command_line);
  context.json_file = options.json_file;
  const terminal_settings screen_terminal = settings_for_standard_output();
  terminal_renderer renderer(context.display, screen_terminal, 1, context.time);
  const interruption_watch watch(blocked, {[&](int signal) {
                                             remove_unfinished_replacements();
                                             renderer.suspend();
                                             write_standard_error(
                                                 interruption_note(context, signal),
                                                 place_standard_error(screen_terminal.live, context.display));
                                             restore_terminal();
                                           },
                                           [&] { renderer.suspend(); }, [&] { renderer.resume(); }});
  // A wait for another run (or for a program that holds a file without
  // sharing it) is told at once, and only then: below the screen on its
  // terminal (held still meanwhile, and drawn anew when the wait ends, as
  // after SIGCONT), as a line elsewhere.
  bool wait_shown_below_the_screen = false;
  const auto tell_wait = [&](const std::string& text) {
    standard_error_lines line;
    line.add_diagnostic(text);
    const standard_error_placement placement = place_standard_error(screen_terminal.live, context.display);
    if (placement.where == standard_error_placement::kind::below_the_screen) {
      renderer.suspend();
      wait_shown_below_the_screen = true;
    }
    write_standard_error(line, placement);
  };
  context.files.tell_lock_waits(
      {[&](const file_role& role, const std::string& name, std::optional<long> holder) {
         tell_wait(waiting_for_another_run(role, name, holder));
       },
       [&] {
         if (!wait_shown_below_the_screen) return;
         wait_shown_below_the_screen = false;
         renderer.resume();
       },
       [&](const file_role& role, const std::string& name) { tell_wait(waiting_for_sharing(role, name)); }});
  // A stalled FIFO or device: said at once, unless standard error is the
  // terminal drawn on live (then with the other lines, at the end).
  context.files.on_slow_input([&](const error_context& file) {
    standard_error_lines waiting;
    waiting.add_diagnostic(waiting_for_input(file));
    const standard_error_placement placement = place_standard_error(screen_terminal.live, context.display);
    if (placement.where == standard_error_placement::kind::as_they_are) {
      write_standard_error(waiting, placement);
    } else {
      context.messages.add_diagnostic(waiting.lines().front().substr(std::string_view("tervalis: ").size()));
    }
  });
  const int status = execute_run(context, command);
  // A screen that could not be written changes neither the report nor the
  // exit status, but the user is told it was lost.
  if (const int screen_failure = renderer.finish(); screen_failure != 0) {
    context.messages.add_warning("standard output: the final screen could not be written: " +
                                 std::string(std::strerror(screen_failure)));
  }
  // After the screen's final draw, so that nothing is drawn over them.
  write_standard_error(context.messages, place_standard_error(screen_terminal.live, context.display));
  restore_terminal();
  return status;
}
