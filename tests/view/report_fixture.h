// A small, fixed report as the program writes it: the mail-run section
// with two rows and its summary, the posting statistics with two rows and
// the footer line. Code page 437 bytes, CR LF line ends.
#ifndef TERVALIS_TESTS_VIEW_REPORT_FIXTURE_H
#define TERVALIS_TESTS_VIEW_REPORT_FIXTURE_H

#include <string>

namespace tervalis::view::testing {

std::string small_report();

// Which line of small_report() (from 0) holds what the pixel and screen
// checks look for.
inline constexpr int title_line = 1;           // light red on black
inline constexpr int frame_top_line = 2;       // yellow on cyan
inline constexpr int first_row_line = 6;       // yellow on black
inline constexpr int posting_title_line = 21;  // light red on black
inline constexpr int posting_frame_line = 22;  // yellow on cyan

}  // namespace tervalis::view::testing

#endif
