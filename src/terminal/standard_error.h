// The lines the program writes on standard error.
//
// What a Linux user needs beyond the screen and the error log (the file and
// the reason behind a failure, a warning about a run that completes but
// probably not as meant) is collected while the run goes and written once,
// when it ends, after the screen's final draw:
// - when standard error is a file, a pipe, or a terminal other than the one
//   the screen is drawn on, the lines as they are, each ended by a line feed;
// - when it is the terminal the screen is drawn on live, from the row below
//   the last row the final screen uses, whatever the terminal's height: the
//   cursor is put there first, each line ends with CR LF, and a line that
//   does not fit scrolls the terminal as the shell's prompt would. The cells
//   above stay as drawn; the cursor ends below the lines.
#ifndef TERVALIS_TERMINAL_STANDARD_ERROR_H
#define TERVALIS_TERMINAL_STANDARD_ERROR_H

#include <string>
#include <string_view>
#include <vector>

#include "screen/text_screen.h"

namespace tervalis {

class standard_error_lines {
 public:
  // "tervalis: " and the text: a failure, or any other news for the user.
  void add_diagnostic(std::string_view text);
  // "tervalis: warning: " and the text.
  void add_warning(std::string_view text);

  // In the order added; a line added twice stands once, so that what is
  // noticed on every reading of a file is said once per run.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void add(std::string line);
  std::vector<std::string> lines_;
};

// Where the lines go.
struct standard_error_placement {
  enum class kind { as_they_are, below_the_screen };
  kind where = kind::as_they_are;
  int first_row = 0;      // below_the_screen: the row the first line goes on
  int terminal_rows = 0;  // below_the_screen: the terminal's height
};

// The last row (1-25) of `final_screen` that shows a character other than
// a blank; 0 for an empty screen.
int last_row_in_use(const screen& final_screen);

// For a screen drawn live (or not) on `screen_descriptor` and standard error
// on `error_descriptor`: below the screen `final_screen` only when both are
// the same terminal and the screen is drawn live on it.
standard_error_placement place_standard_error(bool screen_live, const screen& final_screen, int screen_descriptor = 1,
                                              int error_descriptor = 2);

// The bytes that put the lines where `placement` says.
std::string standard_error_bytes(const std::vector<std::string>& lines, const standard_error_placement& placement);

// Writes the lines on `error_descriptor`; a failing write is given up (there
// is nowhere left to tell of it).
void write_standard_error(const standard_error_lines& lines, const standard_error_placement& placement,
                          int error_descriptor = 2);

}  // namespace tervalis

#endif
