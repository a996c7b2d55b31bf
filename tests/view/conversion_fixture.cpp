#include "view/conversion_fixture.h"

namespace tervalis::view::testing {

std::string conversion_fixture() {
  const std::string upper = "0123456789ABCDEF";
  const std::string lower = "0123456789abcdef";
  std::string file;
  // One line per background, one character per foreground; the codes of
  // backgrounds A-F in lower case. 00 and FF are the save and restore codes.
  for (int background = 0; background < 16; ++background) {
    const std::string& digits = background >= 10 ? lower : upper;
    for (int foreground = 0; foreground < 16; ++foreground) {
      if ((background == 0 && foreground == 0) || (background == 15 && foreground == 15)) continue;
      file += std::string("@X") + digits[static_cast<std::size_t>(background)] +
              digits[static_cast<std::size_t>(foreground)] + upper[static_cast<std::size_t>(foreground)];
    }
    file += "\r\n";
  }
  file += "@X1Esaved@X00 @X4Cother @XFFrestored\r\n";
  file += "@X07a lone @ sign, @Xanadu, @x0c, @XG1 and @USER@ \xC9\xCD\xBB\r\n";
  file += "@X0Bpipes: | and |12 and a||b and |x |\r\n";
  file += std::string("@X0Ecodes: \x01 smile, ") + '\0' + " \a\b\t\x1b[31m and a lone \r CR\r\n";
  file += "@X0A" + std::string(60, 'w') + "@X1F" + std::string(40, 'W') + "\r\n";
  file += "@X3E\xC9\xCD\xCD\xBB@X07\r\n";
  file += "\r\n";
  file += "@X0Dend@X07";
  return file;
}

}  // namespace tervalis::view::testing
