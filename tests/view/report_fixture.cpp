#include "view/report_fixture.h"

#include <cstdint>
#include <string_view>

#include "textio/cp437.h"

namespace tervalis::view::testing {

namespace {

// Code page 437 bytes for UTF-8 literal text (box characters, ASCII).
std::string to_cp437(std::string_view utf8) {
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    char32_t code_point = lead;
    int length = 1;
    if (lead >= 0xE0) {
      code_point = lead & 0x0F;
      length = 3;
    } else if (lead >= 0xC0) {
      code_point = lead & 0x1F;
      length = 2;
    }
    for (int next = 1; next < length; ++next) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(utf8[at + next]) & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    for (int byte = 0; byte < 256; ++byte) {
      if (cp437_to_unicode[static_cast<std::size_t>(byte)] == code_point) {
        out.push_back(static_cast<char>(byte));
        break;
      }
    }
  }
  return out;
}

}  // namespace

std::string small_report() {
  const char* const lines[] = {
      "",
      "@X0CInternet mail statistics - Last updated on @X0E07-04-1994@X0C at @X0E09:05:07@X07",
      "@X07@X3E╔═══════════════╦════════════╦════════════╦═══════════╦═══════════╦══════════╗@X07",
      "@X07@X3E║ Last mail run ║ Start / End║  Host name ║ Pkts sent ║ Pkts rcvd ║   CPS    ║@X07",
      "@X07@X3E╚═══════════════╩════════════╩════════════╩═══════════╩═══════════╩══════════╝@X07",
      "",
      "@X0E    07-03-94     02:10-02:14   UUHOST.NET     12          140         1843@X07",
      "@X0E    07-04-94     02:10-02:19   UUHOST.NET     9           311         1920@X07",
      "",
      "     @X0CCPS rate information@X07",
      "     @X0A───────────────────────────────────────────────────────────────────@X07",
      "                           @X0BTotal pkts sent :@X0C 21@X07",
      "                           @X0BTotal pkts rcvd :@X0C 451@X07",
      "                           @X0BLowest cps rate :@X0D 1843@X07",
      "                          @X0BHighest cps rate :@X0A 1920@X07",
      "                          @X0BAverage cps rate :@X0C 1882@X07",
      "     @X0A───────────────────────────────────────────────────────────────────@X07",
      "",
      "",
      "",
      "",
      "@X0CPosting statistics for @X0BLAST@X0C mail run - Last updated on @X0E07-04-1994@X0C at "
      "@X0E09:05:08@X07",
      "@X3E╔═════╦═══════════════╦═══════════════════════════════════════════╦══════════╗@X07",
      "@X3E║Conf#║  Conference   ║               Newsgroup name              ║ Messages ║@X07",
      "@X3E╚═════╩═══════════════╩═══════════════════════════════════════════╩══════════╝@X07",
      "",
      "@X0C  101   @X0EBOOK TALK       rec.arts.books                                @X0B12",
      "@X0C  214   @X0EC & C++         comp.lang.c++                                 @X0B7",
      "",
      "",
      "     @X0CMessages information@X07",
      "     @X0A───────────────────────────────────────────────────────────────────@X07",
      "       @X0BTotal messages imported on last mail run :@X0C 19@X07",
      "     @X0A───────────────────────────────────────────────────────────────────@X07",
      "",
      "",
      "@X03Tervalis V3.3@X07",
  };
  std::string report;
  for (const char* line : lines) report += to_cp437(line) + "\r\n";
  return report;
}

}  // namespace tervalis::view::testing
