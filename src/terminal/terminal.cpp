#include "terminal/terminal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <system_error>
#include <thread>

#include "cp437/cp437.h"
#include "cp437/palette.h"
#include "os/console.h"
#include "os/file_bytes.h"

namespace tervalis {

namespace {

constexpr std::string_view clear_terminal = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view autowrap_off = "\x1b[?7l";
constexpr std::string_view autowrap_on = "\x1b[?7h";
constexpr std::string_view attributes_reset = "\x1b[0m";

// Bursts of changes are drawn at most once per this period.
constexpr std::chrono::milliseconds redraw_period{20};
// Without the ticker thread, every this many changes draw.
constexpr int changes_per_draw_without_ticker = 1024;

bool is_set(const char* value) { return value != nullptr && value[0] != '\0'; }

void append_decimal(std::string& out, unsigned value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out.push_back(digits[--count]);
}

void append_cursor_position(std::string& out, int row, int column) {
  out += "\x1b[";
  append_decimal(out, static_cast<unsigned>(row));
  out.push_back(';');
  append_decimal(out, static_cast<unsigned>(column));
  out.push_back('H');
}

void append_rgb(std::string& out, std::uint32_t rgb) {
  append_decimal(out, (rgb >> 16) & 0xFF);
  out.push_back(';');
  append_decimal(out, (rgb >> 8) & 0xFF);
  out.push_back(';');
  append_decimal(out, rgb & 0xFF);
}

// A CGA colour as an ANSI SGR number: `base` (30 foreground, 40
// background) plus 0-7, or base + 60 plus 0-7 for the bright colours.
void append_ansi_colour(std::string& out, int cga_colour, unsigned base) {
  const unsigned ansi = cga_to_ansi[static_cast<std::size_t>(cga_colour)];
  append_decimal(out, ansi < 8 ? base + ansi : base + 60 + ansi - 8);
}

}  // namespace

std::string select_graphic_rendition(int foreground, int background, bool blink, colour_mode colours) {
  std::string out = "\x1b[0";
  if (blink) out += ";5";
  if (colours == colour_mode::ansi16) {
    out.push_back(';');
    append_ansi_colour(out, foreground, 30);
    out.push_back(';');
    append_ansi_colour(out, background, 40);
  } else if (colours == colour_mode::truecolor) {
    out += ";38;2;";
    append_rgb(out, vga_rgb[static_cast<std::size_t>(foreground)]);
    out += ";48;2;";
    append_rgb(out, vga_rgb[static_cast<std::size_t>(background)]);
  }
  out.push_back('m');
  return out;
}

terminal_settings settings_for_standard_output() {
  terminal_settings settings;
  const char* term = std::getenv("TERM");
  settings.live = !(term != nullptr && std::string_view(term) == "dumb") && terminal_for_drawing(1);
  const char* colorterm = std::getenv("COLORTERM");
  if (is_set(std::getenv("NO_COLOR"))) {
    settings.colours = colour_mode::none;
  } else if (colorterm != nullptr &&
             (std::string_view(colorterm) == "truecolor" || std::string_view(colorterm) == "24bit")) {
    settings.colours = colour_mode::truecolor;
  }
  int rows = 0;
  int columns = 0;
  if (terminal_size(1, rows, columns) && rows > 0 && columns > 0) {
    settings.rows = rows;
    settings.columns = columns;
  }
  return settings;
}

struct terminal_renderer::state {
  state(screen& model, terminal_settings settings, int output, const steady_time& time)
      : model(model), settings(settings), output(output), time(time) {}

  screen& model;
  terminal_settings settings;  // the size is read again after a resize
  const int output;
  const steady_time& time;
  bool attached = false;
  bool finished = false;
  bool failed = false;  // a write failed: nothing more is drawn
  int write_error = 0;  // its errno

  // What the terminal shows, as far as we drew it. Until the first draw the
  // terminal's cells are unknown, so that draw writes every cell.
  std::array<screen_cell, screen_rows * screen_columns> drawn{};
  bool drawn_once = false;
  int drawn_cursor_row = 0;
  int drawn_cursor_column = 0;
  bool changed = true;
  std::array<std::string, 256> rendition;  // SGR per attribute
  std::string out;                         // reused, so drawing allocates once

  // The ticker thread raises `tick` every redraw period; a change arriving
  // with the tick raised is drawn at once, and a change not drawn by the
  // next tick is drawn by the ticker, so that the screen is up to date even
  // while the run waits on a slow input. The model changes and every draw
  // happen with model_guard held.
  std::mutex model_guard;
  bool suspended = false;  // the signal watch holds model_guard
  std::atomic<bool> tick{true};
  std::jthread ticker;  // its stop ends the pause at once
  int changes_until_draw = changes_per_draw_without_ticker;

  static void on_change_with_ticker(void* context) {
    auto& self = *static_cast<state*>(context);
    self.changed = true;
    if (self.tick.load(std::memory_order_relaxed)) {
      self.tick.store(false, std::memory_order_relaxed);
      self.draw(false);
    }
  }

  static void on_change_counted(void* context) {
    auto& self = *static_cast<state*>(context);
    self.changed = true;
    if (--self.changes_until_draw <= 0) {
      self.changes_until_draw = changes_per_draw_without_ticker;
      self.draw(false);
    }
  }

  void start() {
    // Attribute bits: blink 7, background 4-6, foreground 0-3.
    for (int attribute = 0; attribute < 256; ++attribute) {
      rendition[attribute] = select_graphic_rendition(attribute & 0x0F, (attribute >> 4) & 0x07,
                                                      (attribute & 0x80) != 0, settings.colours);
    }
    out.reserve(64 * 1024);
    emit(clear_terminal);
    model.set_observer(on_change_with_ticker, this, &model_guard);
    attached = true;
    try {
      ticker = std::jthread([this](const std::stop_token& stop) { run_ticker(stop); });
    } catch (const std::system_error&) {
      model.set_observer(on_change_counted, this);
    }
  }

  void run_ticker(const std::stop_token& stop) {
    for (;;) {
      time.sleep_for(redraw_period, stop);
      if (stop.stop_requested()) return;
      const std::lock_guard<std::mutex> drawing(model_guard);
      if (changed) {
        draw(false);
      } else {
        tick.store(true, std::memory_order_relaxed);
      }
    }
  }

  void stop() {
    if (ticker.joinable()) {
      ticker.request_stop();
      ticker.join();
    }
    if (attached) {
      model.set_observer(nullptr, nullptr);
      attached = false;
    }
  }

  // Takes model_guard, waiting at most about two seconds for a draw in
  // progress: a draw blocked on a terminal that takes nothing must not keep
  // a signal from ending the process.
  bool take_guard_in_time() {
    const auto deadline = time.now() + std::chrono::seconds(2);
    for (;;) {
      if (model_guard.try_lock()) return true;
      if (time.now() >= deadline) return false;
      time.sleep_for(std::chrono::milliseconds(10), {});
    }
  }

  // Clears the terminal, reads its size again and draws every cell.
  void repaint() {
    int rows = 0;
    int columns = 0;
    if (terminal_size(output, rows, columns) && rows > 0 && columns > 0) {
      settings.rows = rows;
      settings.columns = columns;
    }
    drawn_once = false;
    drawn_cursor_row = 0;
    emit(clear_terminal);
    draw(true);
  }

  void emit(std::string_view bytes) {
    if (!failed && !write_all(output, bytes)) {
      failed = true;
      write_error = errno;
    }
  }

  // Draws every cell that differs from what was drawn, each run of cells
  // after an explicit cursor position and with autowrap off, so that no
  // write can wrap or scroll the terminal (not even the bottom-right cell).
  // Leaves the cursor at the model's cursor, attributes reset and autowrap
  // on. `final` writes that ending even when nothing changed.
  void draw(bool final) {
    if (failed) return;
    changed = false;
    const int rows = std::min(settings.rows, screen_rows);
    const int columns = std::min(settings.columns, screen_columns);
    out.clear();
    out += autowrap_off;
    const std::size_t frame_size = out.size();
    int current_attribute = -1;
    for (int row = 1; row <= rows; ++row) {
      bool in_run = false;
      for (int column = 1; column <= columns; ++column) {
        const screen_cell& cell = model.cell(row, column);
        screen_cell& shown = drawn[(row - 1) * screen_columns + (column - 1)];
        if (drawn_once && shown == cell) {
          in_run = false;
          continue;
        }
        if (!in_run) append_cursor_position(out, row, column);
        in_run = true;
        if (cell.attribute != current_attribute) {
          out += rendition[cell.attribute];
          current_attribute = cell.attribute;
        }
        append_cp437_glyph(out, cell.character);
        shown = cell;
      }
    }
    drawn_once = true;
    // A cursor waiting past column 80 shows on column 80.
    const int cursor_row = std::max(1, std::min(model.cursor_row(), rows));
    const int cursor_column = std::max(1, std::min({model.cursor_column(), screen_columns, columns}));
    const bool cells_drawn = out.size() > frame_size;
    const bool cursor_moved = cursor_row != drawn_cursor_row || cursor_column != drawn_cursor_column;
    if (!cells_drawn && !cursor_moved && !final) return;
    if (!cells_drawn) out.clear();
    if (cells_drawn || final) out += attributes_reset;
    append_cursor_position(out, cursor_row, cursor_column);
    if (cells_drawn || final) out += autowrap_on;
    drawn_cursor_row = cursor_row;
    drawn_cursor_column = cursor_column;
    emit(out);
  }
};

terminal_renderer::terminal_renderer(screen& model, terminal_settings settings, int output, const steady_time& time)
    : state_(std::make_unique<state>(model, settings, output, time)) {
  if (settings.live) state_->start();
}

terminal_renderer::~terminal_renderer() { state_->stop(); }

void terminal_renderer::refresh() {
  if (!state_->settings.live) return;
  const std::lock_guard<std::mutex> drawing(state_->model_guard);
  if (!state_->finished && state_->changed) state_->draw(false);
}

int terminal_renderer::finish() {
  if (state_->finished) return state_->write_error;
  state_->stop();
  const std::lock_guard<std::mutex> drawing(state_->model_guard);
  state_->finished = true;
  if (state_->settings.live) {
    state_->draw(true);
  } else {
    state_->emit(screen_as_text(state_->model));
  }
  return state_->write_error;
}

void terminal_renderer::suspend() {
  state& self = *state_;
  if (!self.settings.live || self.suspended || !self.take_guard_in_time()) return;
  self.suspended = true;
  // CAN ends any escape sequence the terminal may still be in the middle of.
  constexpr std::string_view restore = "\x18\x1b[0m\x1b[?7h";
  if (!self.failed && wait_for_room(self.output, 1000)) write_all(self.output, restore);
}

void terminal_renderer::resume() {
  state& self = *state_;
  if (!self.settings.live) return;
  if (!self.suspended && !self.take_guard_in_time()) return;
  self.suspended = false;
  self.repaint();
  self.model_guard.unlock();
}

std::string screen_as_text(const screen& model) {
  std::string text;
  std::size_t kept = 0;  // the length up to the last row that shows something
  for (int row = 1; row <= screen_rows; ++row) {
    const std::size_t row_start = text.size();
    for (int column = 1; column <= screen_columns; ++column) {
      append_cp437_glyph(text, model.cell(row, column).character);
    }
    // No byte of a multi-byte glyph is a blank, so this cuts only blanks.
    std::size_t row_end = text.size();
    while (row_end > row_start && text[row_end - 1] == ' ') --row_end;
    text.resize(row_end);
    text.push_back('\n');
    if (row_end > row_start) kept = text.size();
  }
  text.resize(kept);
  return text;
}

}  // namespace tervalis
