// The conversions read back the way their readers read them: the ANSI
// forms by a terminal emulator (Python's pyte), the pipe and Ctrl-A forms by
// small decoders written here from the codes' syntax, the @X form by the
// viewer itself. Each must give the same characters and colours in every
// cell of an 80-column screen as the viewer's reading of the source.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cp437/cp437.h"
#include "support/test_support.h"
#include "view/conversion_fixture.h"
#include "view/conversions.h"
#include "view/display_file.h"

namespace tervalis::view {
namespace {

using tervalis::testing::run_program;
using tervalis::testing::run_result;

struct cell {
  std::string glyph;  // UTF-8
  display_colours colours;
  bool operator==(const cell&) const = default;
};
using screen_rows = std::vector<std::vector<cell>>;

constexpr int columns = 80;

// What the viewer's reading shows, with the bytes a format writes as blanks
// (see conversions.h) blank.
screen_rows viewer_cells(const std::string& file, bool blank_terminal_controls, bool blank_ctrl_a) {
  screen_rows rows;
  for (const display_line& row : wrapped_rows(parse_display_file(file), columns)) {
    std::vector<cell>& cells = rows.emplace_back();
    for (const display_run& run : row) {
      for (const char byte : run.text) {
        const bool blank = (blank_terminal_controls && is_terminal_control(byte)) || (blank_ctrl_a && byte == '\x01');
        std::string glyph;
        append_cp437_glyph(glyph, static_cast<std::uint8_t>(blank ? ' ' : byte));
        cells.push_back(cell{glyph, run.colours});
      }
    }
  }
  return rows;
}

void expect_same_cells(const screen_rows& expected, const screen_rows& shown, const std::string& format) {
  int differences = 0;
  for (std::size_t row = 0; row < expected.size(); ++row) {
    ASSERT_LT(row, shown.size()) << format;
    for (std::size_t column = 0; column < static_cast<std::size_t>(columns); ++column) {
      const bool covered = column < expected[row].size();
      const cell& got = shown[row].at(column);
      const bool same = covered ? got == expected[row][column] : got.glyph == " ";
      if (!same && ++differences <= 5) {
        ADD_FAILURE() << format << ": row " << row + 1 << " column " << column + 1 << " shows '" << got.glyph << "' "
                      << int(got.colours.background) << "/" << int(got.colours.foreground) << ", expected '"
                      << (covered ? expected[row][column].glyph : " ") << "' "
                      << (covered ? int(expected[row][column].colours.background) : -1) << "/"
                      << (covered ? int(expected[row][column].colours.foreground) : -1);
      }
    }
  }
  EXPECT_EQ(differences, 0) << format;
}

// --- ANSI through pyte ---------------------------------------------------------

// pyte keeps no blink attribute: SGR 5 and 25 are taken as 9 and 29
// (strikethrough), which the conversions never write, and read back as blink.
constexpr const char* pyte_script = R"(
import sys, pyte
class Screen(pyte.Screen):
    def select_graphic_rendition(self, *attrs):
        super().select_graphic_rendition(*[9 if a == 5 else 29 if a == 25 else a for a in attrs])
rows = int(sys.argv[2])
screen = Screen(80, rows)
pyte.Stream(screen).feed(open(sys.argv[1], encoding='utf-8', newline='').read())
for y in range(rows):
    for x in range(80):
        c = screen.buffer[y][x]
        print(c.fg, c.bg, int(c.bold), int(c.strikethrough), c.data, sep='\t')
)";

std::string python_with_pyte() {
  for (const std::string& python : {std::string("/usr/bin/python3"), tervalis::testing::find_program("python3")}) {
    if (!python.empty() && run_program(python, {"-c", "import pyte"}, "").exit_status == 0) return python;
  }
  return "";
}

int pc_colour_of(const std::string& name) {
  // ANSI order named as pyte names them, to PC order.
  const char* const names[] = {"black", "blue", "green", "cyan", "red", "magenta", "brown", "white"};
  for (int colour = 0; colour < 8; ++colour) {
    if (name == names[colour]) return colour;
  }
  return -1;
}

screen_rows pyte_cells(const std::string& python, const std::string& utf8_stream, int rows) {
  tervalis::testing::temporary_folder folder;
  tervalis::testing::write_file(folder.file("stream"), utf8_stream);
  const run_result read = run_program(python, {"-c", pyte_script, folder.file("stream"), std::to_string(rows)}, "");
  EXPECT_EQ(read.exit_status, 0) << read.errors;
  screen_rows shown(static_cast<std::size_t>(rows));
  std::istringstream lines(read.output);
  std::string foreground, background, bold, blink, glyph;
  for (std::size_t index = 0; index < static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns); ++index) {
    std::getline(lines, foreground, '\t');
    std::getline(lines, background, '\t');
    std::getline(lines, bold, '\t');
    std::getline(lines, blink, '\t');
    std::getline(lines, glyph, '\n');
    const int fg = pc_colour_of(foreground) + (bold == "1" ? 8 : 0);
    const int bg = pc_colour_of(background) + (blink == "1" ? 8 : 0);
    shown[index / columns].push_back(
        cell{glyph, display_colours{static_cast<std::uint8_t>(bg), static_cast<std::uint8_t>(fg)}});
  }
  return shown;
}

TEST(RoundTrip, AnsiFormsReadByATerminalEmulatorShowTheViewersCells) {
  const std::string python = python_with_pyte();
  if (python.empty()) GTEST_SKIP() << "needs python3 with pyte (Debian's python3-pyte)";
  const std::string fixture = testing::conversion_fixture();
  const screen_rows expected = viewer_cells(fixture, true, false);
  const int rows = static_cast<int>(expected.size()) + 1;

  // A code page 437 terminal: every byte but ESC, CR and LF is its glyph.
  const std::string ansi = convert_display_file(parse_display_file(fixture), conversion_format::ansi);
  std::string as_cp437_terminal;
  for (const char byte : ansi) {
    if (byte == '\x1b' || byte == '\r' || byte == '\n') {
      as_cp437_terminal += byte;
    } else {
      append_cp437_glyph(as_cp437_terminal, static_cast<std::uint8_t>(byte));
    }
  }
  expect_same_cells(expected, pyte_cells(python, as_cp437_terminal, rows), "ansi");

  const std::string utf8 = convert_display_file(parse_display_file(fixture), conversion_format::utf8_ansi);
  expect_same_cells(viewer_cells(fixture, false, false), pyte_cells(python, utf8, rows), "utf8ansi");
}

// --- pipe and Ctrl-A decoders --------------------------------------------------

// A screen 80 columns wide that the decoders write on.
struct decoded_screen {
  screen_rows rows{1};
  display_colours colours{0, 7};

  void put(char byte) {
    if (rows.back().size() == static_cast<std::size_t>(columns)) rows.emplace_back();
    std::string glyph;
    append_cp437_glyph(glyph, static_cast<std::uint8_t>(byte));
    rows.back().push_back(cell{glyph, colours});
  }
  // Takes the byte at `at` as text, or with the next one as a CR LF line
  // end; the number of bytes taken.
  std::size_t take_text(const std::string& bytes, std::size_t at) {
    if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
      rows.emplace_back();
      return 2;
    }
    put(bytes[at]);
    return 1;
  }
};

bool digit(char byte) { return byte >= '0' && byte <= '9'; }

// "|NN", NN 00-31: 00-15 foreground, 16-31 background 0-15 (24-31 blinking).
screen_rows decode_pipe_codes(const std::string& bytes) {
  decoded_screen screen;
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes[at] == '|' && at + 2 < bytes.size() && digit(bytes[at + 1]) && digit(bytes[at + 2])) {
      const int code = (bytes[at + 1] - '0') * 10 + (bytes[at + 2] - '0');
      if (code <= 31) {
        if (code < 16)
          screen.colours.foreground = static_cast<std::uint8_t>(code);
        else
          screen.colours.background = static_cast<std::uint8_t>(code - 16);
        at += 3;
        continue;
      }
    }
    at += screen.take_text(bytes, at);
  }
  return screen.rows;
}

// Byte 1 and: N normal; K B G C R M Y W foreground in PC order; H bright;
// 0-7 background in ANSI order; I blink (background 8-15).
screen_rows decode_ctrl_a_codes(const std::string& bytes) {
  const std::string letters = "KBGCRMYW";
  const int ansi_to_pc[] = {0, 4, 2, 6, 1, 5, 3, 7};
  decoded_screen screen;
  auto& colours = screen.colours;
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes[at] == '\x01' && at + 1 < bytes.size()) {
      const char code = bytes[at + 1];
      at += 2;
      if (code == 'N')
        colours = display_colours{0, 7};
      else if (code == 'H')
        colours.foreground |= 8;
      else if (code == 'I')
        colours.background |= 8;
      else if (letters.find(code) != std::string::npos)
        colours.foreground = static_cast<std::uint8_t>((colours.foreground & 8) | letters.find(code));
      else if (code >= '0' && code <= '7')
        colours.background = static_cast<std::uint8_t>((colours.background & 8) | ansi_to_pc[code - '0']);
      else
        ADD_FAILURE() << "unknown Ctrl-A code " << code;
      continue;
    }
    at += screen.take_text(bytes, at);
  }
  return screen.rows;
}

screen_rows padded(screen_rows rows) {
  for (auto& row : rows) row.resize(columns, cell{" ", display_colours{}});
  return rows;
}

TEST(RoundTrip, PipeAndCtrlACodesDecodedFromTheirSyntaxShowTheViewersCells) {
  const std::string fixture = testing::conversion_fixture();
  const display_document document = parse_display_file(fixture);
  expect_same_cells(viewer_cells(fixture, true, false),
                    padded(decode_pipe_codes(convert_display_file(document, conversion_format::pipe))), "pipe");
  expect_same_cells(viewer_cells(fixture, true, true),
                    padded(decode_ctrl_a_codes(convert_display_file(document, conversion_format::ctrl_a))), "ctrla");
}

TEST(RoundTrip, PcbFormReadsBackAsTheSameCells) {
  const std::string fixture = testing::conversion_fixture();
  const std::string pcb = convert_display_file(parse_display_file(fixture), conversion_format::pcb);
  EXPECT_EQ(viewer_cells(pcb, false, false), viewer_cells(fixture, true, false));
  EXPECT_EQ(pcb.find("@Xa"), std::string::npos);
  EXPECT_EQ(pcb.find("@X00"), std::string::npos);
  EXPECT_EQ(pcb.find("@XFF"), std::string::npos);
}

}  // namespace
}  // namespace tervalis::view
