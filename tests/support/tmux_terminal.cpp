/*
 * Runs a program inside a private tmux server, waits for its exit status to appear in a file, and
 * turns the captured pane into a grid of styled cells. run_in_terminal builds one shell command,
 * starts the server with it, polls the status file, then captures until two readings agree.
 * parse_capture walks the captured bytes with one pen, which SGR sequences change and each glyph
 * copies into its cell. It shares escape_sequence_end with without_escapes, so both agree on where
 * a sequence stops.
 */
#include "support/tmux_terminal.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/test_support.h"

namespace tervalis::testing {

namespace {

// The length of a UTF-8 sequence from its first byte (1 for stray bytes).
int utf8_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Whatever is not a digit separates, and an empty field counts as 0: "1;;31" gives {1, 0, 31} and
// "" gives {0}, a plain reset. The result therefore has at least one entry.
std::vector<int> sgr_parameters(std::string_view text) {
  std::vector<int> parameters;
  int value = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      parameters.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  parameters.push_back(any ? value : 0);
  return parameters;
}

// 38 and 48 take "5;n" or "2;r;g;b"; returns the colour and moves `index`
// to the last parameter used.
int extended_colour(const std::vector<int>& parameters, std::size_t& index) {
  // With {38, 5, 196} and index 0, 0 + 2 < 3 holds, so index becomes 2 and 196 is returned. The
  // loop in apply_sgr then steps past the colour number with its own ++i.
  if (index + 2 < parameters.size() && parameters[index + 1] == 5) {
    index += 2;
    return parameters[index];
  }
  if (index + 4 < parameters.size() && parameters[index + 1] == 2) {
    // {48, 2, 170, 85, 0} packs to 0xAA5500; direct_colour adds bit 24, so even a dark blue cannot
    // be mistaken for an index 0-255.
    const unsigned rgb = (static_cast<unsigned>(parameters[index + 2]) << 16) |
                         (static_cast<unsigned>(parameters[index + 3]) << 8) |
                         static_cast<unsigned>(parameters[index + 4]);
    index += 4;
    return direct_colour(rgb);
  }
  // How many parameters an unknown or cut-off form owns cannot be told, so the rest of the
  // sequence is dropped. Read as codes of their own, a leftover 5 would switch on blinking.
  index = parameters.size();
  return default_colour;
}

// Codes apply from left to right on a pen that keeps its state between calls; a code without a
// branch here changes nothing.
void apply_sgr(terminal_cell& pen, std::string_view text) {
  const std::vector<int> parameters = sgr_parameters(text);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const int p = parameters[i];
    if (p == 0) {
      pen = terminal_cell{};
    } else if (p == 1) {
      pen.bold = true;
    } else if (p == 5) {
      pen.blink = true;
    } else if (p == 22) {
      pen.bold = false;
    } else if (p == 25) {
      pen.blink = false;
    } else if (p >= 30 && p <= 37) {
      pen.foreground = p - 30;
    } else if (p == 38) {
      pen.foreground = extended_colour(parameters, i);
    } else if (p == 39) {
      pen.foreground = default_colour;
    } else if (p >= 40 && p <= 47) {
      pen.background = p - 40;
    } else if (p == 48) {
      pen.background = extended_colour(parameters, i);
    } else if (p == 49) {
      pen.background = default_colour;
    } else if (p >= 90 && p <= 97) {
      // The bright colours follow the eight normal ones: 93 becomes 11.
      pen.foreground = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      pen.background = p - 100 + 8;
    }
  }
}

// Whether the escape sequence at `start` (an ESC) is a CSI: ESC [
// parameters, then a final byte.
bool is_csi(std::string_view text, std::size_t start) { return start + 1 < text.size() && text[start + 1] == '['; }

// Where the escape sequence at `start` ends: a CSI after its final byte,
// anything else after two bytes.
std::size_t escape_sequence_end(std::string_view text, std::size_t start) {
  if (!is_csi(text, start)) return start + 2;
  std::size_t final_byte = start + 2;
  while (final_byte < text.size() && !(text[final_byte] >= 0x40 && text[final_byte] <= 0x7E)) ++final_byte;
  // A sequence cut off by the end of the text gives size + 1, so a caller compares the result with
  // the size before it looks at the byte in front of it.
  return final_byte + 1;
}

// The tmux server of one run, ended with the object.
class tmux_server {
 public:
  tmux_server(std::string tmux, std::string socket) : tmux_(std::move(tmux)), socket_(std::move(socket)) {}
  // Ends the pane's shell and its long sleep as well, and runs too when run_in_terminal throws
  // after the server object is made.
  ~tmux_server() { run({"kill-server"}); }
  tmux_server(const tmux_server&) = delete;
  tmux_server& operator=(const tmux_server&) = delete;

  run_result run(std::vector<std::string> arguments) const {
    // These are options of tmux itself and must stand before the subcommand. The null
    // configuration keeps the user's settings out, and the same socket on each call reaches the
    // same server.
    arguments.insert(arguments.begin(), {"-u", "-f", "/dev/null", "-S", socket_});
    return run_program(tmux_, arguments, "");
  }

 private:
  std::string tmux_;
  std::string socket_;
};

}  // namespace

// Both ends are included; a column outside the screen throws std::out_of_range from cell(), and
// first > last gives an empty string.
std::string terminal_screen::text(int row, int first, int last) const {
  std::string out;
  for (int column = first; column <= last; ++column) out += cell(row, column).glyph;
  return out;
}

terminal_screen parse_capture(std::string_view captured, int rows, int columns) {
  terminal_screen screen;
  screen.cells.assign(rows, std::vector<terminal_cell>(columns));
  // Kept across newlines: a colour set on one row holds on the next until another SGR changes it.
  terminal_cell pen;
  int row = 0;
  int column = 0;
  std::size_t i = 0;
  while (i < captured.size()) {
    const auto byte = static_cast<unsigned char>(captured[i]);
    if (byte == '\n') {
      ++row;
      column = 0;
      ++i;
      continue;
    }
    if (byte == 0x1B) {
      // Of the escape sequences only SGR (ESC [ parameters "m") matters here.
      const std::size_t end = escape_sequence_end(captured, i);
      if (is_csi(captured, i) && end <= captured.size() && captured[end - 1] == 'm') {
        // Skips "ESC [" and leaves out the "m": for ESC [ 3 1 m at 0, end is 5, and the two bytes
        // from 2 are "31".
        apply_sgr(pen, captured.substr(i + 2, end - i - 3));
      }
      i = end;
      continue;
    }
    const int length = utf8_length(byte);
    terminal_cell cell = pen;
    cell.glyph = std::string(captured.substr(i, static_cast<std::size_t>(length)));
    // Glyphs beyond the asked size are dropped, yet the column still advances, one for each glyph.
    if (row < rows && column < columns) screen.cells[row][column] = cell;
    ++column;
    i += static_cast<std::size_t>(length);
  }
  return screen;
}

std::string without_escapes(std::string_view captured) {
  std::string plain;
  std::size_t i = 0;
  while (i < captured.size()) {
    if (captured[i] == 0x1B) {
      i = escape_sequence_end(captured, i);
    } else {
      plain.push_back(captured[i++]);
    }
  }
  return plain;
}

terminal_run run_in_terminal(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& directory, const std::map<std::string, std::string>& environment,
                             int rows) {
  const std::string tmux = find_program("tmux");
  if (tmux.empty()) throw std::runtime_error("tmux is not installed");
  // Declared before the server and so destroyed after it: kill-server still needs the socket path
  // in this folder.
  temporary_folder control;
  const std::string status_file = control.file("status");

  std::string command =
      "cd " + shell_quote(directory) + " && env -u NO_COLOR -u COLORTERM TERM=xterm-256color LANG=C.UTF-8";
  // These follow the defaults above, and env lets the last assignment of a name win: {"TERM",
  // "screen"} replaces xterm-256color.
  for (const auto& [name, value] : environment) {
    command += value.empty() ? " -u " + name : " " + shell_quote(name + "=" + value);
  }
  command += " " + shell_quote(program);
  for (const std::string& argument : arguments) command += " " + shell_quote(argument);
  // The pane must outlive the program so that its last screen can be read.
  command += "; echo $? > " + shell_quote(status_file) + "; exec sleep 600";

  tmux_server server(tmux, control.file("socket"));
  const run_result started =
      server.run({"new-session", "-d", "-x", "80", "-y", std::to_string(rows), "/bin/sh", "-c", command});
  // Tells only whether tmux made the session; the program's own status comes later, through the
  // status file.
  if (started.exit_status != 0) throw std::runtime_error("tmux new-session failed: " + started.errors);

  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  // The shell creates the file before echo fills it, so an empty file still means not finished.
  while (!file_exists(status_file) || read_file(status_file).empty()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the program did not end");
    std::this_thread::sleep_for(20ms);
  }
  terminal_run result;
  result.exit_status = std::atoi(read_file(status_file).c_str());

  // tmux may still be taking in the program's last output: read the pane
  // until two readings agree.
  std::string captured = server.run({"capture-pane", "-e", "-p", "-N"}).output;
  // Bounded, at 50 ms a round, so a pane that never settles gives its last reading instead of
  // hanging the test.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::this_thread::sleep_for(50ms);
    std::string again = server.run({"capture-pane", "-e", "-p", "-N"}).output;
    if (again == captured) break;
    captured = std::move(again);
  }
  // Must come before the move below, which leaves `captured` without its text. The default of 80
  // columns matches the -x given to tmux.
  result.screen = parse_capture(captured, rows);
  result.captured = std::move(captured);
  const std::string cursor = server.run({"display-message", "-p", "#{cursor_x} #{cursor_y}"}).output;
  const std::size_t blank = cursor.find(' ');
  // tmux counts the cursor from 0, column first: "39 11" becomes column 40, row 12.
  result.screen.cursor_column = std::atoi(cursor.substr(0, blank).c_str()) + 1;
  result.screen.cursor_row = std::atoi(cursor.substr(blank + 1).c_str()) + 1;
  return result;
}

}  // namespace tervalis::testing
