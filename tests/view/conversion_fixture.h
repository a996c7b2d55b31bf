// A display file with something of everything a conversion must get
// right: every colour pair, "@X00"/"@XFF", lower-case digits, a lone "@",
// "|" before digits, a byte 1 and the bytes a terminal acts on, a line wider
// than 80 columns, a code before a line end and a last line without one.
#ifndef TERVALIS_TESTS_VIEW_CONVERSION_FIXTURE_H
#define TERVALIS_TESTS_VIEW_CONVERSION_FIXTURE_H

#include <string>

namespace tervalis::view::testing {

std::string conversion_fixture();

}  // namespace tervalis::view::testing

#endif
