// Drawing the screen model on the user's console.
//
// When standard output is a terminal (and TERM is not "dumb"), the
// renderer clears it at start and draws the model live with ANSI escape
// sequences: only changed cells, at most one redraw every 20 ms or so, and
// always a final one. It never relies on the terminal's autowrap, never lets
// the bottom-right cell scroll it, and draws only what fits on a smaller
// terminal. Colours: the 16 ANSI colours through the CGA-to-ANSI table, the
// exact VGA palette when COLORTERM is "truecolor" or "24bit", none when
// NO_COLOR is set and not empty. At the end the cursor stands at the model's
// cursor and attributes are reset.
//
// Otherwise no escape sequence is written: at the end the final screen is
// printed once as UTF-8 text (rows 1-25, trailing blanks removed, trailing
// empty rows dropped).
//
// Every cell goes through the code page 437 glyph table, so no data byte
// ever reaches the terminal raw.
#ifndef TERVALIS_TERMINAL_TERMINAL_H
#define TERVALIS_TERMINAL_TERMINAL_H

#include <memory>
#include <string>

#include "os/steady_time.h"
#include "screen/text_screen.h"

namespace tervalis {

enum class colour_mode { none, ansi16, truecolor };

struct terminal_settings {
  bool live = false;  // draw with escape sequences as the run goes
  colour_mode colours = colour_mode::ansi16;
  int rows = 25;  // the terminal's size; only what fits is drawn
  int columns = 80;
};

// What to do for this process's standard output and environment
// (isatty, TERM, NO_COLOR, COLORTERM, the window size).
terminal_settings settings_for_standard_output();

class terminal_renderer {
 public:
  // Attaches to `model` as its observer and writes to file descriptor
  // `output`. A live renderer clears the terminal here. Its redraw period
  // and its wait for a draw in progress run on `time`.
  terminal_renderer(screen& model, terminal_settings settings, int output = 1,
                    const steady_time& time = system_steady_time());
  ~terminal_renderer();
  terminal_renderer(const terminal_renderer&) = delete;
  terminal_renderer& operator=(const terminal_renderer&) = delete;

  // Draws what changed now, whatever the time since the last draw.
  void refresh();

  // The last draw: live, the changed cells, the cursor and an attribute
  // reset; otherwise the final screen as text. Called once at the end of
  // the run; later changes are not drawn. The errno of the first write to
  // the output that failed during the run, 0 when none did.
  int finish();

  // For the signal watch (os/interruption.h), from its own thread.
  // suspend() waits (about two seconds at most) for a draw in progress to
  // end, writes CAN, an attribute reset and autowrap on, and holds every
  // later draw back; a draw that does not end in time is left alone and
  // nothing is written. resume() (after a suspend or on its own) reads the
  // terminal's size again, clears it and draws every cell anew, then lets
  // draws go on. Neither does anything when not live.
  void suspend();
  void resume();

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// The final screen as plain UTF-8 text, as printed when not live.
std::string screen_as_text(const screen& model);

// The SGR sequence that sets every property of a cell from scratch, so that
// nothing of the previous run lingers: reset, blink (5) when `blink`, then
// the CGA colours 0-15 as ANSI numbers (the bright ones from 90 and 100) or
// as VGA palette RGB; no colour at all for colour_mode::none. Red blinking
// on green in ANSI colours is "\x1b[0;5;31;42m". Bright backgrounds (8-15)
// are for ice colours; the screen model's are 0-7.
std::string select_graphic_rendition(int foreground, int background, bool blink, colour_mode colours);

}  // namespace tervalis

#endif
