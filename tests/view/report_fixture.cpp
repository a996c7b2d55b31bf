/*
 * Builds a fixed report in memory for the view tests, with the same bytes on every call. The lines
 * are written as UTF-8 literals with @X colour codes, then converted one by one to code page 437
 * and joined with CR LF. As the last line is ended too, copies can be appended to one another to
 * make a large file.
 */
#include "view/report_fixture.h"

#include "cp437/cp437.h"

namespace tervalis::view::testing {

std::string small_report() {
  // The order matters: the line constants in the header are indexes into this array, so a line
  // inserted before the posting frame at 22 shifts them. The summaries agree with the rows: 12 + 9
  // = 21 packets sent, 140 + 311 = 451 received, and 19 messages from 12 + 7. A code takes just
  // two hex digits, so @X0B12 is colour 0B followed by the text 12.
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
      // One line, split to stay inside the column limit (the parentheses
      // say so to the compiler).
      ("@X0CPosting statistics for @X0BLAST@X0C mail run - Last updated on @X0E07-04-1994@X0C at "
       "@X0E09:05:08@X07"),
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
  // A frame character takes three bytes in UTF-8 but one in code page 437, so the frames line up
  // by byte only after this conversion.
  for (const char* line : lines) report += utf8_to_cp437(line) + "\r\n";
  return report;
}

}  // namespace tervalis::view::testing
