// tervalis-view: shows a report (a BBS display file) as callers see it.
//
// Exit status 0 when the file was shown, 1 when it could not be read or the
// output could not be written, 2 for a command line that is not usable.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "textio/terminal.h"
#include "view/command_options.h"
#include "view/display_file.h"
#include "view/renderers.h"

namespace {

constexpr int exit_shown = 0;
constexpr int exit_unreadable = 1;
constexpr int exit_usage = 2;

// All bytes of the file (or of standard input for "-"); false with errno
// set when it cannot be read.
bool read_whole_file(const std::string& name, std::string& bytes) {
  const bool standard_input = name == "-";
  const int descriptor = standard_input ? 0 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  char buffer[65536];
  bool complete = false;
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      complete = got == 0;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  const int read_error = errno;
  if (!standard_input) ::close(descriptor);
  errno = read_error;
  return complete;
}

bool write_all(const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = ::write(1, bytes.data() + written, bytes.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    written += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

int main(int argument_count, char** arguments) {
  using namespace tervalis;
  using namespace tervalis::view;
  const command_options options =
      read_command_options(std::vector<std::string>(arguments + 1, arguments + argument_count));
  if (options.help) {
    return write_all(usage_text()) ? exit_shown : exit_unreadable;
  }
  if (options.version) {
    return write_all("tervalis-view " TERVALIS_VERSION_TEXT "\n") ? exit_shown : exit_unreadable;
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
  if (!write_all(output)) {
    std::fprintf(stderr, "tervalis-view: cannot write the output: %s\n", std::strerror(errno));
    return exit_unreadable;
  }
  return exit_shown;
}
