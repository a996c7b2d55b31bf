// The terminal the screen is drawn on, as each system has it: a Linux
// terminal, or a Windows console (drawn in its virtual-terminal mode, with
// UTF-8 output, where it has one).
//
// These ask about the terminal and set it up; a failure only means no
// terminal. On Linux they are not part of the fault seam; on Windows the
// console's calls go through it (os/system_calls.h). Raises nothing.
#ifndef TERVALIS_OS_CONSOLE_H
#define TERVALIS_OS_CONSOLE_H

namespace tervalis {

// True when `descriptor` is a terminal that understands the escape
// sequences the screen is drawn with. On Windows a console is switched to
// its virtual-terminal mode and UTF-8 output here; a console that refuses
// either (before Windows 10) is left as it was and gives false, as does
// anything not a console, and the screen is then printed as plain text, as
// with TERM=dumb.
bool terminal_for_drawing(int descriptor);

// Puts the console back as terminal_for_drawing found it (its mode and
// output code page), for the shell and the programs after this one:
// nothing when nothing was changed, and nothing on Linux, whose terminal
// the drawing itself leaves right. From any thread (the handler of Ctrl-C
// and of the window's closing runs on one of its own), and more than once.
// On Windows terminal_for_drawing also sets a handler of those events that
// calls it before the event ends the process.
void restore_terminal();

// True when `descriptor` is a terminal (a console) at all.
bool is_a_terminal(int descriptor);

// The terminal's size in rows and columns; false when it tells none.
bool terminal_size(int descriptor, int& rows, int& columns);

// Standard input, output and error carry bytes as they are (Windows'
// run-time would otherwise turn LF into CR LF on them); nothing elsewhere.
void keep_standard_streams_binary();

// Waits at most `milliseconds` for room to write on `descriptor`; false
// when there is none by then.
bool wait_for_room(int descriptor, int milliseconds);

}  // namespace tervalis

#endif
