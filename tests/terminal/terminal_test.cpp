/*
 * Checks the bytes terminal_renderer writes for a screen model, the settings derived from standard
 * output and the environment, and the plain text printed without a terminal. Tests draw into
 * captured_output, then compare exact bytes built with frame() and cursor_position(), or replay
 * them through virtual_terminal, which keeps a grid of glyphs and renditions and a list of faults.
 * The closing test starts this same binary inside tmux to draw a sample screen and compares what
 * tmux shows.
 */
#include "terminal/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cp437/cp437.h"
#include "cp437/palette.h"
#include "support/test_support.h"
#include "support/tmux_terminal.h"

namespace tervalis {
namespace {

using testing::read_file;
using testing::temporary_folder;

// The SGR foreground and background numbers for each CGA colour, written
// out by name so that a swapped table shows: black, blue, green, cyan, red,
// magenta, brown (ANSI yellow), light grey, then the bright ones.
constexpr int ansi_foreground_for_cga[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
// Eight entries only, as a cell's background is three bits wide: the tests look it up with
// (attribute >> 4) & 7 or a loop that stops before 8.
constexpr int ansi_background_for_cga[8] = {40, 44, 42, 46, 41, 45, 43, 47};
// "R;G;B" of the VGA text palette.
const char* const vga_for_cga[16] = {"0;0;0",     "0;0;170",     "0;170;0",    "0;170;170",  "170;0;0",   "170;0;170",
                                     "170;85;0",  "170;170;170", "85;85;85",   "85;85;255",  "85;255;85", "85;255;255",
                                     "255;85;85", "255;85;255",  "255;255;85", "255;255;255"};

// What the renderer wrote into a temporary file; take() returns the bytes
// written since the last take().
class captured_output {
 public:
  captured_output() : path_(folder_.file("terminal")) {
    descriptor_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  }
  ~captured_output() { ::close(descriptor_); }
  int descriptor() const { return descriptor_; }
  // Reads the file by its name and cuts off what earlier calls returned, so the write position of
  // descriptor_ is left alone. With no drawing in between, a second call gives "", which is how
  // tests show that nothing was written.
  std::string take() {
    const std::string all = read_file(path_);
    std::string fresh = all.substr(taken_);
    taken_ = all.size();
    return fresh;
  }

 private:
  // Must stay above path_: members are initialised in the order declared, and path_ is made from
  // the folder.
  temporary_folder folder_;
  std::string path_;
  int descriptor_ = -1;
  std::size_t taken_ = 0;
};

// Fixed settings, taken from neither the environment nor a descriptor, so that the exact bytes
// expected do not depend on where the tests run.
terminal_settings live(colour_mode colours = colour_mode::ansi16, int rows = 25, int columns = 80) {
  terminal_settings settings;
  settings.live = true;
  settings.colours = colours;
  settings.rows = rows;
  settings.columns = columns;
  return settings;
}

std::string cursor_position(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// One draw of cells: autowrap off, the runs, then attributes reset, the
// cursor and autowrap back on.
std::string frame(const std::string& runs, int cursor_row, int cursor_column) {
  // With autowrap off, a glyph in column 80 cannot move the cursor to the next row, nor can one in
  // the bottom-right cell scroll the terminal.
  return "\x1b[?7l" + runs + "\x1b[0m" + cursor_position(cursor_row, cursor_column) + "\x1b[?7h";
}

// The reset stands first because many terminals fill erased cells with the current background.
const std::string clear_sequence = "\x1b[0m\x1b[H\x1b[2J";

// Decodes one UTF-8 code point at `at`; nullopt when malformed.
std::optional<char32_t> decode_utf8(const std::string& bytes, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  // The shifts compare the lead's marker bits: 110 (6) starts two bytes, 1110 (14) three, 11110
  // (30) four. A continuation byte, or one from 0xF8 up, matches none and gets 0.
  int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || at + length > bytes.size()) return std::nullopt;
  // The mask keeps the lead's payload bits, 0x0F for three bytes. E2 86 90 gives 2, then 0x86,
  // then 0x2190, the left arrow.
  char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if ((next >> 6) != 2) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  // `at` moves only on success; after nullopt it still points at the lead byte, and feed() steps
  // over that itself.
  at += length;
  return code_point;
}

// A terminal that understands exactly what the renderer may send: CSI
// sequences (cursor position, SGR, private modes, erase at start) and
// printable UTF-8. Anything else is recorded as a fault.
struct virtual_terminal {
  int rows, columns;
  // One row and one column larger than the terminal, so that indexes count from 1 as the sequences
  // do; index 0 is unused.
  std::vector<std::vector<char32_t>> glyphs;
  std::vector<std::vector<std::string>> renditions;  // SGR parameters per cell
  int row = 1, column = 1;
  // Each SGR replaces this text whole instead of being merged into it. That suits a renderer whose
  // every SGR starts with 0, a reset; an SGR that only added an attribute would need merging.
  std::string rendition = "0";
  std::vector<std::string> sgr_parameters;     // every SGR seen, in order
  std::vector<std::pair<int, int>> positions;  // every cursor position
  std::string faults;

  virtual_terminal(int rows, int columns)
      : rows(rows),
        columns(columns),
        glyphs(rows + 1, std::vector<char32_t>(columns + 1, U' ')),
        renditions(rows + 1, std::vector<std::string>(columns + 1, "0")) {}

  void feed(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == 0x1b) {
        at = control_sequence(bytes, at);
        continue;
      }
      const std::optional<char32_t> glyph = decode_utf8(bytes, at);
      // Well-formed UTF-8 is not enough: control characters below 0x20, DEL and U+0080 to U+009F
      // are faults as well, since a terminal may act on them.
      if (!glyph || *glyph < 0x20 || (*glyph >= 0x7F && *glyph < 0xA0)) {
        faults += "raw control or malformed byte " + std::to_string(byte) + "; ";
        // A decoded control character has already moved `at`; only a malformed byte still has to
        // be stepped over, or the loop would never end.
        if (!glyph) ++at;
        continue;
      }
      // Only a position sequence can lead outside, as writing stops at the last column. The check
      // also keeps the indexes below in range.
      if (row < 1 || row > rows || column < 1 || column > columns) {
        faults += "glyph outside the terminal at " + std::to_string(row) + "," + std::to_string(column) + "; ";
      } else {
        glyphs[row][column] = *glyph;
        renditions[row][column] = rendition;
      }
      // Autowrap is off: the cursor stays in the last column.
      if (column < columns) ++column;
    }
  }

  // Returns where reading goes on. That is past `at` on every path, faults included, so feed()
  // always gets to the end of the bytes.
  std::size_t control_sequence(const std::string& bytes, std::size_t at) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      faults += "ESC not followed by [; ";
      return at + 1;
    }
    std::size_t end = at + 2;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';' || bytes[end] == '?')) {
      ++end;
    }
    if (end >= bytes.size()) {
      faults += "unterminated sequence; ";
      return end;
    }
    const std::string parameters = bytes.substr(at + 2, end - at - 2);
    switch (bytes[end]) {
      case 'H': {
        const std::size_t separator = parameters.find(';');
        // A missing number means 1: ESC [ H goes to 1,1 and ESC [ 5 H to 5,1.
        row = parameters.empty() ? 1 : std::stoi(parameters.substr(0, separator));
        column = separator == std::string::npos ? 1 : std::stoi(parameters.substr(separator + 1));
        positions.emplace_back(row, column);
        break;
      }
      case 'm':
        rendition = parameters;
        sgr_parameters.push_back(parameters);
        break;
      // Accepted without effect: the grid starts out blank, and feed() treats autowrap as off
      // throughout.
      case 'h':
      case 'l':
      case 'J':
        break;
      default:
        faults += std::string("unexpected sequence ") + bytes[end] + "; ";
    }
    return end + 1;
  }
};

// Fills the model with every byte value in a mix of colour pairs.
void fill_with_every_byte(screen& model) {
  // Foregrounds run from 0 to 31, those from 16 up blinking, and the background changes every 32
  // bytes. For i = 300 the pair is 12 on 9 and the byte 44, a comma.
  for (int i = 0; i < 2100; ++i) {
    model.set_colours(i % 32, (i / 32) % 16);
    model.show_text(std::string(1, static_cast<char>(i % 256)), false);
  }
}

TEST(TerminalRenderer, FirstDrawWritesEveryCellThenOnlyTheChangedOnes) {
  screen model;
  model.place_cursor(3, 10);
  model.set_colours(14, 1);
  captured_output output;
  terminal_renderer renderer(model, live(), output.descriptor());
  // The constructor clears the terminal by itself, before any refresh().
  EXPECT_EQ(output.take(), clear_sequence);

  renderer.refresh();
  std::string every_cell;
  for (int row = 1; row <= 25; ++row) {
    // The blanks are sent although the terminal was just cleared. Each row needs its own position,
    // since autowrap is off, but the colours are sent once because all cells share them. They are
    // 7 on 0: the 14 on 1 set above applies only to text shown later.
    every_cell += cursor_position(row, 1) + (row == 1 ? "\x1b[0;37;40m" : "") + std::string(80, ' ');
  }
  EXPECT_EQ(output.take(), frame(every_cell, 3, 10));

  model.show_text("Hi", false);
  renderer.refresh();
  // Colour 14 is number 93 and background 1 is 44. Only the two changed cells are sent, and the
  // cursor ends after them, in column 12.
  EXPECT_EQ(output.take(), frame("\x1b[3;10H\x1b[0;93;44mHi", 3, 12));

  renderer.refresh();  // nothing changed: nothing written
  EXPECT_EQ(output.take(), "");

  renderer.finish();
  // Nothing has changed since the last draw, yet finish() still resets the attributes, places the
  // cursor and turns autowrap on, so the shell gets a usable terminal.
  EXPECT_EQ(output.take(), "\x1b[0m\x1b[3;12H\x1b[?7h");
  // After finish() the renderer stays silent: neither a changed model nor a second finish() may
  // write.
  model.show_text("later", false);
  renderer.refresh();
  renderer.finish();
  EXPECT_EQ(output.take(), "");
}

TEST(TerminalRenderer, EachRunOfChangedCellsGetsItsOwnPositionAndBlinkIsSgrFive) {
  screen model;
  captured_output output;
  terminal_renderer renderer(model, live(), output.descriptor());
  renderer.refresh();
  output.take();

  // The three blanks in the middle are unchanged, so two runs.
  model.show_text("a   b", false);
  renderer.refresh();
  // The second run has a position but no SGR, because the colours sent for "a" still hold.
  EXPECT_EQ(output.take(), frame("\x1b[1;1H\x1b[0;37;40ma\x1b[1;5Hb", 1, 6));

  model.set_colours(20, 2);  // red, blinking, on green
  model.show_text("!", false);
  renderer.refresh();
  // 20 is 16 + 4: the 16 becomes SGR 5, and colour 4 is number 31.
  EXPECT_EQ(output.take(), frame("\x1b[1;6H\x1b[0;5;31;42m!", 1, 7));

  model.place_cursor(10, 20);  // only the cursor moved
  renderer.refresh();
  // No frame is put around a bare cursor move, as no cell is written that could wrap or leave
  // attributes behind.
  EXPECT_EQ(output.take(), "\x1b[10;20H");
}

TEST(TerminalRenderer, BlanksInANewColourAreWrittenNotErased) {
  screen model;
  captured_output output;
  terminal_renderer renderer(model, live(), output.descriptor());
  renderer.refresh();
  output.take();

  model.set_colours(7, 4);
  model.clear();
  renderer.refresh();
  std::string rows_one_to_twenty_four;
  // Row 25 is not among the expected rows: clear() leaves it as it was, so nothing is sent for it.
  for (int row = 1; row <= 24; ++row) {
    rows_one_to_twenty_four += cursor_position(row, 1) + (row == 1 ? "\x1b[0;37;41m" : "") + std::string(80, ' ');
  }
  EXPECT_EQ(output.take(), frame(rows_one_to_twenty_four, 1, 1));
}

TEST(TerminalRenderer, NoDataByteEverReachesTheTerminalRaw) {
  for (const colour_mode colours : {colour_mode::ansi16, colour_mode::truecolor, colour_mode::none}) {
    SCOPED_TRACE(static_cast<int>(colours));
    screen model;
    fill_with_every_byte(model);
    captured_output output;
    terminal_renderer renderer(model, live(colours), output.descriptor());
    // No refresh() came before, so finish() has to draw the whole screen itself.
    renderer.finish();
    virtual_terminal terminal(25, 80);
    terminal.feed(output.take());
    EXPECT_EQ(terminal.faults, "");
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        // The model holds code page 437 bytes and the terminal Unicode, so the table links the
        // two. ASSERT stops at the first difference, or one shifted row would report up to 2000
        // cells.
        ASSERT_EQ(terminal.glyphs[row][column], cp437_to_unicode[model.cell(row, column).character])
            << row << "," << column;
      }
    }
  }
  // The escape byte of a data text shows as its PC glyph, an arrow.
  screen model;
  model.show_text("\x1b[2J", false);
  EXPECT_EQ(screen_as_text(model), "\u2190[2J\n");
}

// The rendition of every colour pair, in the 16 ANSI colours and in the
// VGA palette.
TEST(TerminalRenderer, ColourPairsMapToAnsiNumbersAndToTheVgaPalette) {
  const auto ansi = [](int foreground, int background) {
    return "0;" + std::to_string(ansi_foreground_for_cga[foreground]) + ";" +
           std::to_string(ansi_background_for_cga[background]);
  };
  const auto vga = [](int foreground, int background) {
    return std::string("0;38;2;") + vga_for_cga[foreground] + ";48;2;" + vga_for_cga[background];
  };
  for (const colour_mode colours : {colour_mode::ansi16, colour_mode::truecolor}) {
    for (int background = 0; background < 8; ++background) {
      for (int foreground = 0; foreground < 16; ++foreground) {
        // A new model and renderer for each pair, so that the "x" is always part of a first draw
        // and its SGR cannot be left out as unchanged.
        screen model;
        model.set_colours(foreground, background);
        model.show_text("x", false);
        captured_output output;
        terminal_renderer renderer(model, live(colours), output.descriptor());
        renderer.finish();
        const std::string expected =
            colours == colour_mode::ansi16 ? ansi(foreground, background) : vga(foreground, background);
        // Ending the search in "mx" demands that the SGR stands directly before the glyph and has
        // no further parameters.
        EXPECT_NE(output.take().find("\x1b[" + expected + "mx"), std::string::npos)
            << foreground << " on " << background;
      }
    }
  }
}

// The two tables must tell the same story: the ANSI number's red, green and
// blue bits are the VGA colour's strong channels. Brown is the one VGA colour
// whose green is halved; ANSI has no brown and uses its yellow.
TEST(TerminalRenderer, AnsiAndVgaTablesAgree) {
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    const std::uint32_t rgb = vga_rgb[colour];
    const bool bright = colour >= 8;
    // A strong channel is 0xAA in the dark colours and 0xFF in the bright ones. Colour 3,
    // 0x00AAAA, has green and blue: 2 + 4 = 6. Colour 12, 0xFF5555, has red only and is bright: 1
    // + 8 = 9.
    const std::uint32_t strong = bright ? 0xFF : 0xAA;
    const bool red = ((rgb >> 16) & 0xFF) == strong;
    const bool green = ((rgb >> 8) & 0xFF) == strong || colour == 6;
    const bool blue = (rgb & 0xFF) == strong;
    const int ansi = (red ? 1 : 0) + (green ? 2 : 0) + (blue ? 4 : 0) + (bright ? 8 : 0);
    EXPECT_EQ(cga_to_ansi[colour], ansi);
  }
  // The loop takes green as set for colour 6 whatever the table says, so its real value is checked
  // here.
  EXPECT_EQ(vga_rgb[6], 0xAA5500u);
}

TEST(TerminalRenderer, NoColourMeansNoColourCodes) {
  screen model;
  fill_with_every_byte(model);
  captured_output output;
  terminal_renderer renderer(model, live(colour_mode::none), output.descriptor());
  renderer.finish();
  virtual_terminal terminal(25, 80);
  terminal.feed(output.take());
  ASSERT_FALSE(terminal.sgr_parameters.empty());
  bool blink_seen = false;
  for (const std::string& parameters : terminal.sgr_parameters) {
    // Blinking is not a colour and stays: besides the plain reset only reset with blink may
    // appear. The model has blinking cells, so blink_seen must become true.
    EXPECT_TRUE(parameters == "0" || parameters == "0;5") << parameters;
    blink_seen = blink_seen || parameters == "0;5";
  }
  EXPECT_TRUE(blink_seen);
}

TEST(TerminalRenderer, ASmallerTerminalGetsOnlyWhatFits) {
  screen model;
  for (int row = 1; row <= 25; ++row) {
    model.place_cursor(row, 1);
    // Each row has a letter of its own, A for row 1 to J for row 10, so a row drawn in the wrong
    // place shows.
    model.show_text(std::string(80, static_cast<char>('A' + row - 1)), false);
  }
  // Outside the 10 by 40 terminal in both directions; the last position sent must be its nearest
  // corner, 10,40.
  model.place_cursor(20, 70);
  captured_output output;
  terminal_renderer renderer(model, live(colour_mode::ansi16, 10, 40), output.descriptor());
  renderer.finish();
  virtual_terminal terminal(10, 40);
  terminal.feed(output.take());
  EXPECT_EQ(terminal.faults, "");
  for (const auto& [row, column] : terminal.positions) {
    EXPECT_LE(row, 10);
    EXPECT_LE(column, 40);
  }
  for (int row = 1; row <= 10; ++row) {
    // Column 40 is the last that fits. As the virtual terminal keeps overwriting that column, a
    // row sent at full width would still show the same letter, so this check covers the rows, not
    // the cut.
    EXPECT_EQ(terminal.glyphs[row][40], static_cast<char32_t>('A' + row - 1));
  }
  EXPECT_EQ(terminal.positions.back(), std::make_pair(10, 40));
}

TEST(TerminalRenderer, AWaitingCursorEndsOnColumnEighty) {
  screen model;
  model.place_cursor(2, 80);
  // After a glyph in column 80 the model's cursor waits for the next one instead of moving on; the
  // position sent must still be a column the terminal has.
  model.show_text("x", false);
  captured_output output;
  terminal_renderer renderer(model, live(), output.descriptor());
  renderer.finish();
  EXPECT_TRUE(output.take().ends_with("\x1b[0m\x1b[2;80H\x1b[?7h"));
}

// A run that changes the screen two million times draws a few
// dozen frames, and the frames add up to the final screen.
TEST(TerminalRenderer, BurstsOfChangesAreCoalesced) {
  screen model;
  captured_output output;
  const auto start = std::chrono::steady_clock::now();
  terminal_renderer renderer(model, live(), output.descriptor());
  for (int i = 0; i < 2000000; ++i) {
    model.set_colours(i % 16, (i / 1000) % 8);
    // A return on every 97th step, more than the 80 columns of a row, makes lines wrap and the
    // screen scroll as well as overwrite itself.
    model.show_text(i % 97 == 0 ? "\r" : ".", false);
  }
  renderer.finish();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const std::string drawn = output.take();
  std::size_t frames = 0;
  // Each frame opens by turning autowrap off, so counting that sequence counts frames.
  for (std::size_t at = drawn.find("\x1b[?7l"); at != std::string::npos; at = drawn.find("\x1b[?7l", at + 1)) {
    ++frames;
  }
  // One frame for each 20 ms, with three to spare: a run of 1000 ms may draw 53. Tying the limit
  // to the time measured keeps a slow machine from failing the test.
  EXPECT_LE(frames, static_cast<std::size_t>(elapsed.count() / 20 + 3));
  virtual_terminal terminal(25, 80);
  terminal.feed(drawn);
  EXPECT_EQ(terminal.faults, "");
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const screen_cell& cell = model.cell(row, column);
      ASSERT_EQ(terminal.glyphs[row][column], cp437_to_unicode[cell.character]) << row << "," << column;
      // The low four bits of the attribute are the foreground, the next three the background: 0x1E
      // is 14 on 1, "0;93;44". The loop sets no foreground above 15, so no blink is expected.
      const std::string rendition = "0;" + std::to_string(ansi_foreground_for_cga[cell.attribute & 15]) + ";" +
                                    std::to_string(ansi_background_for_cga[(cell.attribute >> 4) & 7]);
      ASSERT_EQ(terminal.renditions[row][column], rendition) << row << "," << column;
    }
  }
}

TEST(TerminalRenderer, AFailingTerminalStopsTheDrawingQuietly) {
  // By default a write to a pipe without a reader ends the whole process with SIGPIPE; ignored,
  // the write fails with an error that the renderer can handle.
  const auto previous_sigpipe = std::signal(SIGPIPE, SIG_IGN);
  int closed_pipe[2];
  ASSERT_EQ(::pipe(closed_pipe), 0);
  ::close(closed_pipe[0]);
  // Opens normally, but each write fails as if the disk were full.
  const int full = ::open("/dev/full", O_WRONLY);
  const int not_open = 1000;
  for (const int descriptor : {closed_pipe[1], full, not_open}) {
    // Both ways of writing have to cope: drawing frames, and the text printed by finish() when not
    // live.
    for (const bool is_live : {true, false}) {
      screen model;
      terminal_settings settings = live();
      settings.live = is_live;
      // The renderer lives inside the block, so its destructor runs under the check too.
      EXPECT_NO_THROW({
        terminal_renderer renderer(model, settings, descriptor);
        fill_with_every_byte(model);
        renderer.refresh();
        renderer.finish();
      });
    }
  }
  ::close(closed_pipe[1]);
  ::close(full);
  // The setting belongs to the whole process, so it is put back for the tests that follow.
  std::signal(SIGPIPE, previous_sigpipe);
}

TEST(TerminalRenderer, WithoutATerminalOnlyTheFinalScreenIsPrintedAsText) {
  screen model;
  captured_output output;
  terminal_settings settings;
  settings.live = false;
  terminal_renderer renderer(model, settings, output.descriptor());
  // The true ends the line, so "Done" is expected on the next row; the bytes are box-drawing
  // characters of code page 437 and come out as UTF-8.
  model.show_text("\xC9\xCD\xBB", true);
  model.set_colours(15, 4);
  model.show_text("Done", false);
  renderer.refresh();
  // Without a live terminal refresh() writes nothing; the text comes from the first finish(),
  // without a trace of the colours, and the second adds nothing.
  EXPECT_EQ(output.take(), "");
  renderer.finish();
  EXPECT_EQ(output.take(), "\u2554\u2550\u2557\nDone\n");
  renderer.finish();
  EXPECT_EQ(output.take(), "");
}

TEST(TerminalRenderer, ScreenAsTextCutsTrailingBlanksAndTrailingEmptyRows) {
  struct example {
    std::vector<std::pair<int, std::string>> rows;  // row, text from column 1
    std::string text;
  };
  // NUL and 0xFF both show as blanks: after "x" they are cut, before "y" the 0xFF stays as a
  // space. Empty rows are kept above the last used row and dropped below it. The strings are built
  // with a length because a NUL would end a plain literal.
  const example examples[] = {
      {{}, ""},
      {{{1, "Hello   "},
        {3, std::string("x\0\xFF", 3)},
        {4, std::string("\xFF"
                        "y",
                        2)}},
       "Hello\n\nx\n y\n"},
      {{{25, "bottom"}}, std::string(24, '\n') + "bottom\n"},
      {{{2, std::string(80, '\xB0')}}, "\n" + cp437_to_utf8(std::string(80, '\xB0')) + "\n"},
  };
  for (const example& e : examples) {
    screen model;
    for (const auto& [row, text] : e.rows) {
      model.place_cursor(row, 1);
      model.show_text(text, false);
    }
    EXPECT_EQ(screen_as_text(model), e.text);
  }
}

// Runs `body` with standard output on a pseudo-terminal of 30 rows and 100
// columns.
template <typename Body>
void with_standard_output_on_a_terminal(Body body) {
  // grantpt() and unlockpt() must come before the terminal side is opened. O_NOCTTY keeps it from
  // becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // A new pseudo-terminal has no useful size of its own. 30 by 100 differs from the usual 25 by
  // 80, so falling back to that would show.
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 100;
  ASSERT_EQ(::ioctl(terminal, TIOCSWINSZ, &size), 0);
  // Test output still in the buffer would otherwise be written to the pseudo-terminal once
  // descriptor 1 is switched.
  std::fflush(stdout);
  const int saved = ::dup(1);
  ::dup2(terminal, 1);
  body();
  ::dup2(saved, 1);
  ::close(saved);
  ::close(terminal);
  ::close(master);
}

// Sets or (nullptr) removes an environment variable for the object's life.
class environment_variable {
 public:
  environment_variable(const char* name, const char* value) : name_(name) {
    // Copied into a string, because changing the environment may invalidate the pointer getenv()
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~environment_variable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  // Empty when the variable was not set, which differs from set to "": the destructor then removes
  // it instead of leaving an empty value.
  std::optional<std::string> old_;
};

TEST(TerminalRenderer, SettingsFollowTheTerminalAndTheEnvironment) {
  struct example {
    const char* term;
    const char* no_color;
    const char* colorterm;
    bool live;
    colour_mode colours;
  };
  // A missing TERM is still live, and only "dumb" is not. An empty NO_COLOR counts as not set,
  // while a filled one wins over COLORTERM, of whose values only "truecolor" and "24bit" count.
  const example examples[] = {
      {"xterm", nullptr, nullptr, true, colour_mode::ansi16},
      {nullptr, nullptr, nullptr, true, colour_mode::ansi16},
      {"dumb", nullptr, nullptr, false, colour_mode::ansi16},
      {"xterm", "", nullptr, true, colour_mode::ansi16},
      {"xterm", "1", "truecolor", true, colour_mode::none},
      {"xterm", nullptr, "truecolor", true, colour_mode::truecolor},
      {"xterm", nullptr, "24bit", true, colour_mode::truecolor},
      {"xterm", nullptr, "yes", true, colour_mode::ansi16},
  };
  for (const example& e : examples) {
    SCOPED_TRACE(std::string(e.term ? e.term : "-") + " " + (e.no_color ? e.no_color : "-") + " " +
                 (e.colorterm ? e.colorterm : "-"));
    // Restored at the end of each turn, so no example sees the variables of the one before.
    environment_variable term("TERM", e.term);
    environment_variable no_color("NO_COLOR", e.no_color);
    environment_variable colorterm("COLORTERM", e.colorterm);
    terminal_settings settings;
    // The settings are copied out and checked afterwards, when standard output is back and a
    // failure message reaches the real one.
    with_standard_output_on_a_terminal([&] { settings = settings_for_standard_output(); });
    EXPECT_EQ(settings.live, e.live);
    EXPECT_EQ(settings.colours, e.colours);
    EXPECT_EQ(settings.rows, 30);
    EXPECT_EQ(settings.columns, 100);
  }
  // Standard output into a file: not live.
  captured_output file;
  std::fflush(stdout);
  const int saved = ::dup(1);
  ::dup2(file.descriptor(), 1);
  const terminal_settings settings = settings_for_standard_output();
  ::dup2(saved, 1);
  ::close(saved);
  EXPECT_FALSE(settings.live);
}

std::string own_binary() {
  char path[4096];
  // readlink() adds no terminating zero, so the length it returns sets the end of the string; a
  // failure gives an empty path.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// Drawn inside tmux by the test below; it exits at once so that the test
// framework writes nothing after the screen.
TEST(TerminalInTmux, DISABLED_DrawTheSampleScreen) {
  screen model;
  terminal_renderer renderer(model, settings_for_standard_output());
  model.set_colours(7, 4);
  model.clear();
  model.set_colours(14, 1);
  model.show_text("Top row", false);
  model.place_cursor(25, 1);
  model.set_colours(15, 2);
  model.show_text(std::string(79, '=') + "Z", false);  // the bottom-right cell too
  model.place_cursor(12, 30);
  model.set_colours(20, 0);
  // The ESC and the BEL here are data, which a terminal must not act on.
  model.show_text("\x1b[31mblink\x07", false);
  renderer.finish();
  std::fflush(stdout);
  ::_exit(0);
}

TEST(TerminalRenderer, ARealTerminalShowsTheScreenWithoutScrolling) {
  if (testing::find_program("tmux").empty()) GTEST_SKIP() << "tmux not installed";
  temporary_folder folder;
  const testing::terminal_run run =
      testing::run_in_terminal(testing::started_program(own_binary()),
                               {"--gtest_filter=TerminalInTmux.DISABLED_DrawTheSampleScreen",
                                "--gtest_also_run_disabled_tests", "--gtest_brief=1"},
                               folder.path(), {{"TERM", "screen"}});
  const std::string& styled = run.captured;
  const std::string plain = testing::without_escapes(styled);

  std::vector<std::string> rows;
  // Also takes a last line without a newline: find() then gives npos, substr() clamps, and start
  // moves to the end.
  for (std::size_t start = 0; start < plain.size();) {
    const std::size_t end = plain.find('\n', start);
    rows.push_back(plain.substr(start, end - start));
    start = end == std::string::npos ? plain.size() : end + 1;
  }
  // With autowrap left on, the "Z" in the corner could scroll the screen; the contents of rows 0,
  // 11 and 24 below show that it did not.
  ASSERT_EQ(rows.size(), 25u) << plain;
  EXPECT_EQ(rows[0], "Top row" + std::string(73, ' '));
  // The ESC shows as an arrow and the BEL takes no cell: 29 + 10 + 41 makes 80.
  EXPECT_EQ(rows[11], std::string(29, ' ') + "\u2190[31mblink" + std::string(41, ' '));
  EXPECT_EQ(rows[24], std::string(79, '=') + "Z");
  // The blanks of the cleared rows keep their red background.
  EXPECT_NE(styled.find("\x1b[37m\x1b[41m" + std::string(73, ' ')), std::string::npos) << styled;
  EXPECT_NE(styled.find("\x1b[97m\x1b[42m" + std::string(79, '=') + "Z"), std::string::npos);
  // tmux writes its own sequences from the cells it holds, one for each attribute, so these differ
  // from the renderer's joined "0;5;31;40".
  EXPECT_NE(styled.find("\x1b[5m\x1b[31m\x1b[40m\u2190"), std::string::npos);
  // Ten glyphs from column 30 fill columns 30 to 39, which leaves the cursor in 40.
  EXPECT_EQ(run.screen.cursor_row, 12);
  EXPECT_EQ(run.screen.cursor_column, 40);
}

}  // namespace
}  // namespace tervalis
