// tervalis-view: shows a report (a BBS display file) as callers see it.
//
// Exit status 0 when the file was shown, 1 when it could not be read or the
// output could not be written, 2 for a command line that is not usable.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/file_bytes.h"
#include "terminal/terminal.h"
#include "view/command_options.h"
#include "view/display_file.h"
#include "view/renderers.h"
#include "version.h"

namespace {

constexpr int exit_shown = 0;
constexpr int exit_unreadable = 1;
constexpr int exit_usage = 2;

}  // namespace

int main(int argument_count, char** arguments) {
  using namespace tervalis;
  using namespace tervalis::view;
  const command_options options =
      read_command_options(std::vector<std::string>(arguments + 1, arguments + argument_count));
  if (options.help) {
    return write_all(standard_output, usage_text()) ? exit_shown : exit_unreadable;
  }
  if (options.version) {
    return write_all(standard_output, std::string("tervalis-view ") + version_text + "\n") ? exit_shown : exit_unreadable;
  }
  if (!options.problem.empty()) {
    std::fprintf(stderr, "tervalis-view: %s\n%s", options.problem.c_str(), usage_text().c_str());
    return exit_usage;
  }

  std::string bytes;
  if (!read_whole_file(options.file, bytes)) {
    const char* shown_name = options.file == "-" ? "standard input" : options.file.c_str();
    std::fprintf(stderr, "tervalis-view: cannot read %s: %s\n", shown_name, std::strerror(errno));
    return exit_unreadable;
  }
  const display_document document = parse_display_file(bytes);

  std::string output;
  if (options.form == output_form::html) {
    output = render_html_page(document, options.file == "-" ? "Report" : options.file, options.ice);
  } else if (options.form == output_form::text) {
    output = render_plain_text(document);
  } else {
    const terminal_settings terminal = settings_for_standard_output();
    output = terminal.live ? render_for_terminal(document, terminal.colours, options.ice)
                           : render_plain_text(document);
  }
  if (!write_all(standard_output, output)) {
    std::fprintf(stderr, "tervalis-view: cannot write the output: %s\n", std::strerror(errno));
    return exit_unreadable;
  }
  return exit_shown;
}
