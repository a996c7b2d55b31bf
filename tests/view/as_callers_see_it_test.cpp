// The small report as a person sees it: the HTML page in headless Chromium
// (pixel colours of a screenshot) and the terminal form inside tmux (cells
// read back with capture-pane -e).
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "view/display_file.h"
#include "view/renderers.h"
#include "view/report_fixture.h"

namespace tervalis::view {
namespace {

using tervalis::testing::run_program;
using tervalis::testing::run_result;
using tervalis::testing::temporary_folder;
using tervalis::testing::write_file;

const std::string viewer = TERVALIS_VIEW_BINARY;

// The absolute path of a program found on PATH, or empty.
std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string without_trailing_blanks(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// --- Chromium ---------------------------------------------------------------

// Where the page puts its rows: the padding and the line height of its CSS.
constexpr int page_padding = 16;
constexpr int row_height = 19;
// Wide enough to lie inside 78 columns of any monospace font at 16px.
constexpr int band_width = 560;

// The colours of a rectangle of a PNG as "#RRGGBB" -> pixel count.
std::map<std::string, long> colour_counts(const std::string& convert, const std::string& png, int x, int y,
                                          int width, int height) {
  const std::string geometry =
      std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
  const run_result histogram =
      run_program(convert, {png, "-crop", geometry, "+repage", "-format", "%c", "histogram:info:-"}, "");
  std::map<std::string, long> counts;
  for (const std::string& line : lines_of(histogram.output)) {
    // "   11049: (0,170,170) #00AAAA srgb(0,170,170)"
    const auto colon = line.find(':');
    const auto hash = line.find('#');
    if (colon == std::string::npos || hash == std::string::npos || hash + 7 > line.size()) continue;
    counts[line.substr(hash, 7)] += std::stol(line.substr(0, colon));
  }
  return counts;
}

std::string most_common(const std::map<std::string, long>& counts) {
  std::string colour;
  long most = -1;
  for (const auto& [name, count] : counts) {
    if (count > most) {
      most = count;
      colour = name;
    }
  }
  return colour;
}

long count_of(const std::map<std::string, long>& counts, const std::string& colour) {
  const auto found = counts.find(colour);
  return found == counts.end() ? 0 : found->second;
}

// ImageMagick's convert, not a stand-in of the same name.
std::string find_image_magick() {
  const std::string convert = find_program("convert");
  if (convert.empty()) return "";
  const run_result version = run_program(convert, {"-version"}, "");
  return version.exit_status == 0 && version.output.find("ImageMagick") != std::string::npos ? convert : "";
}

TEST(as_callers_see_it, html_page_in_headless_chromium_shows_the_palette) {
  const std::string chromium = find_program("chromium");
  const std::string convert = find_image_magick();
  const std::string timeout = find_program("timeout");
  if (chromium.empty() || convert.empty() || timeout.empty()) {
    GTEST_SKIP() << "needs chromium, ImageMagick's convert and timeout";
  }
  temporary_folder folder;
  write_file(folder.file("Tervalis.PCB"), testing::small_report());
  const run_result html = run_program(viewer, {"--html", "Tervalis.PCB"}, folder.path());
  ASSERT_EQ(html.exit_status, 0) << html.errors;
  write_file(folder.file("report.html"), html.output);

  const std::string png = folder.file("report.png");
  std::vector<std::string> arguments = {
      "120", chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--user-data-dir=" + folder.file("profile"),
      "--hide-scrollbars", "--force-device-scale-factor=1", "--window-size=820,760", "--screenshot=" + png};
  // Chromium's sandbox refuses to start as root.
  if (::geteuid() == 0) arguments.push_back("--no-sandbox");
  arguments.push_back("file://" + folder.file("report.html"));
  const run_result browser = run_program(timeout, arguments, folder.path());
  ASSERT_EQ(browser.exit_status, 0) << browser.errors;
  ASSERT_TRUE(tervalis::testing::file_exists(png)) << browser.errors;

  const auto band = [&](int line) {
    return colour_counts(convert, png, page_padding, page_padding + line * row_height, band_width, row_height);
  };
  // Around the page and on the empty first row: black.
  EXPECT_EQ(most_common(colour_counts(convert, png, 0, 0, 800, page_padding)), "#000000");
  EXPECT_EQ(most_common(band(0)), "#000000");
  // The title: light red (and the yellow date) on black.
  const auto title = band(testing::title_line);
  EXPECT_EQ(most_common(title), "#000000");
  EXPECT_GT(count_of(title, "#FF5555"), 20);
  EXPECT_GT(count_of(title, "#FFFF55"), 20);
  EXPECT_EQ(count_of(title, "#00AAAA"), 0);
  // The frame: yellow on cyan, on all three of its rows.
  const auto frame = colour_counts(convert, png, page_padding, page_padding + testing::frame_top_line * row_height,
                                   band_width, 3 * row_height);
  EXPECT_EQ(most_common(frame), "#00AAAA");
  EXPECT_GT(count_of(frame, "#FFFF55"), 200);
  // A mail-run row: yellow on black, no cyan left over from the frame.
  const auto row = band(testing::first_row_line);
  EXPECT_EQ(most_common(row), "#000000");
  EXPECT_GT(count_of(row, "#FFFF55"), 20);
  EXPECT_EQ(count_of(row, "#00AAAA"), 0);
}

// --- tmux --------------------------------------------------------------------

// One character cell as tmux reports it: the glyph and the SGR parameters
// in force for its colours ("" for the terminal's default).
struct terminal_cell {
  std::string glyph;
  std::string foreground;
  std::string background;
};

// Reads capture-pane -e output into rows of cells. tmux writes only the
// changes, and they carry over from one row to the next.
std::vector<std::vector<terminal_cell>> cells_of(const std::string& captured) {
  std::vector<std::vector<terminal_cell>> rows(1);
  std::string foreground;
  std::string background;
  for (std::size_t at = 0; at < captured.size();) {
    const char byte = captured[at];
    if (byte == '\n') {
      rows.emplace_back();
      ++at;
    } else if (byte == '\x1b' && at + 1 < captured.size() && captured[at + 1] == '[') {
      const auto end = captured.find_first_of("ABCDEFGHJKSTfmsu", at + 2);
      if (end == std::string::npos) break;
      if (captured[end] == 'm') {
        std::vector<std::string> parameters;
        std::istringstream in(captured.substr(at + 2, end - at - 2));
        std::string parameter;
        while (std::getline(in, parameter, ';')) parameters.push_back(parameter);
        if (parameters.empty()) parameters.push_back("0");
        for (std::size_t index = 0; index < parameters.size(); ++index) {
          const int value = std::atoi(parameters[index].c_str());
          if (value == 0) {
            foreground.clear();
            background.clear();
          } else if ((value == 38 || value == 48) && index + 1 < parameters.size()) {
            const std::size_t count = parameters[index + 1] == "2" ? 4 : 2;
            std::string colour = parameters[index];
            for (std::size_t next = 1; next <= count && index + next < parameters.size(); ++next) {
              colour += ";" + parameters[index + next];
            }
            (value == 38 ? foreground : background) = colour;
            index += count;
          } else if (value == 39) {
            foreground.clear();
          } else if (value == 49) {
            background.clear();
          } else if ((value >= 30 && value <= 37) || (value >= 90 && value <= 97)) {
            foreground = parameters[index];
          } else if ((value >= 40 && value <= 47) || (value >= 100 && value <= 107)) {
            background = parameters[index];
          }
        }
      }
      at = end + 1;
    } else {
      std::size_t length = 1;
      while (at + length < captured.size() && (static_cast<unsigned char>(captured[at + length]) & 0xC0) == 0x80) {
        ++length;
      }
      rows.back().push_back(terminal_cell{captured.substr(at, length), foreground, background});
      at += length;
    }
  }
  return rows;
}

// A tmux server of its own on a private socket, removed at the end.
class private_tmux {
 public:
  explicit private_tmux(const std::string& tmux, const std::string& folder)
      : tmux_(tmux), socket_(folder + "/tmux.socket"), folder_(folder) {}
  ~private_tmux() { run_program(tmux_, {"-S", socket_, "kill-server"}, folder_); }
  private_tmux(const private_tmux&) = delete;
  private_tmux& operator=(const private_tmux&) = delete;

  // Starts `command` in a 100x50 window; it stays on screen after it ends.
  run_result start(const std::string& command) {
    return run_program(tmux_, {"-S", socket_, "-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "50",
                               command},
                       folder_);
  }
  std::string capture(bool with_colours) {
    std::vector<std::string> arguments = {"-S", socket_, "capture-pane", "-p", "-t", "0"};
    if (with_colours) arguments.push_back("-e");
    return run_program(tmux_, arguments, folder_).output;
  }

 private:
  std::string tmux_;
  std::string socket_;
  std::string folder_;
};

struct terminal_case {
  const char* name;
  const char* environment;  // for env(1)
  const char* title_foreground;
  const char* title_background;
  const char* frame_foreground;
  const char* frame_background;
};

TEST(as_callers_see_it, report_in_tmux_shows_the_colours_of_each_terminal_mode) {
  const std::string tmux = find_program("tmux");
  if (tmux.empty()) GTEST_SKIP() << "needs tmux";
  temporary_folder folder;
  write_file(folder.file("Tervalis.PCB"), testing::small_report());
  const std::vector<std::string> expected_text = lines_of(render_plain_text(parse_display_file(testing::small_report())));

  const terminal_case cases[] = {
      {"ansi16", "-u NO_COLOR -u COLORTERM TERM=screen", "91", "40", "93", "46"},
      {"truecolor", "-u NO_COLOR COLORTERM=truecolor TERM=screen", "38;2;255;85;85", "48;2;0;0;0",
       "38;2;255;255;85", "48;2;0;170;170"},
      {"no_color", "-u COLORTERM NO_COLOR=1 TERM=screen", "", "", "", ""},
      {"dumb_terminal", "-u NO_COLOR -u COLORTERM TERM=dumb", "", "", "", ""},
  };
  for (const terminal_case& example : cases) {
    SCOPED_TRACE(example.name);
    private_tmux session(tmux, folder.path());
    const std::string command = std::string("env ") + example.environment + " '" + viewer +
                                "' Tervalis.PCB; echo \"[exit $?]\"; sleep 600";
    ASSERT_EQ(session.start(command).exit_status, 0);
    std::string text;
    for (int attempt = 0; attempt < 200 && text.find("[exit ") == std::string::npos; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      text = session.capture(false);
    }
    const std::vector<std::string> shown = lines_of(text);
    ASSERT_GT(shown.size(), expected_text.size());
    for (std::size_t line = 0; line < expected_text.size(); ++line) {
      EXPECT_EQ(without_trailing_blanks(shown[line]), without_trailing_blanks(expected_text[line])) << "row " << line;
    }
    EXPECT_EQ(shown[expected_text.size()], "[exit 0]");

    const auto cells = cells_of(session.capture(true));
    ASSERT_GT(cells.size(), static_cast<std::size_t>(testing::first_row_line));
    const terminal_cell& title = cells[testing::title_line].at(0);
    EXPECT_EQ(title.glyph, "I");
    EXPECT_EQ(title.foreground, example.title_foreground);
    EXPECT_EQ(title.background, example.title_background);
    for (int line = testing::frame_top_line; line < testing::frame_top_line + 3; ++line) {
      const terminal_cell& frame = cells[static_cast<std::size_t>(line)].at(77);
      EXPECT_EQ(frame.foreground, example.frame_foreground) << "frame row " << line;
      EXPECT_EQ(frame.background, example.frame_background) << "frame row " << line;
    }
    EXPECT_EQ(cells[testing::frame_top_line].at(0).glyph, "╔");
  }
}

}  // namespace
}  // namespace tervalis::view
