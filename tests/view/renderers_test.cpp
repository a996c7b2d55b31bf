// The three renderers and the golden HTML page of a small report.
#include "view/renderers.h"

#include <string>

#include <gtest/gtest.h>

#include "support/golden_files.h"
#include "view/report_fixture.h"

namespace tervalis::view {
namespace {

// The title and ice flag are passed in rather than read from the report, so a change to either
// argument, to the fixture or to the renderer alters the page compared here.
TEST(RenderHtmlPage, SmallReportMatchesTheGoldenPage) {
  const display_document report = parse_display_file(testing::small_report());
  // The outer namespace is spelled out because a plain testing:: resolves to
  // tervalis::view::testing here, where small_report() lives.
  tervalis::testing::expect_golden("view", "small_report.html", render_html_page(report, "Tervalis.PCB", false));
}

TEST(RenderHtmlPage, EscapesMarkupInTextAndTitle) {
  const std::string page = render_html_page(parse_display_file("<b>&\"'</b>\r\n"), "a<b>&", false);
  EXPECT_NE(page.find("&lt;b&gt;&amp;&quot;&#39;&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(page.find("<title>a&lt;b&gt;&amp;</title>"), std::string::npos);
  // Covers text and title together: one unescaped <b> from either input would be found.
  EXPECT_EQ(page.find("<b>"), std::string::npos);
}

// A file name's bytes that are not UTF-8 text would make the page, declared
// UTF-8, invalid, and a control would reach the browser's tab: both are
// escaped as the viewer's messages escape them; UTF-8 letters stay.
TEST(RenderHtmlPage, EscapesTheTitlesRawBytesAsMessagesDo) {
  const struct {
    const char* title;
    // Escaped bytes appear as a backslash and three octal digits, so 0xE4 becomes \344. The pair
    // C2 9B is well-formed UTF-8 but encodes a control character, hence both of its bytes are
    // escaped.
    const char* expected;
  } cases[] = {
      {"r\xe4<b>.pcb", "<title>r\\344&lt;b&gt;.pcb</title>"},
      {"a\x1b[2Jb\tc\x7f", "<title>a\\033[2Jb\\011c\\177</title>"},
      {"\xc2\x9b"
       "1m",
       "<title>\\302\\2331m</title>"},
      {"Z\xc3\xbcrich", "<title>Z\xc3\xbcrich</title>"},
  };
  for (const auto& example : cases) {
    const std::string page = render_html_page(parse_display_file("x\r\n"), example.title, false);
    EXPECT_NE(page.find(example.expected), std::string::npos) << example.expected;
  }
}

TEST(RenderHtmlPage, BlinksBackgrounds8To15UnlessIce) {
  const display_document blinking = parse_display_file("@XCEalarm\r\n");
  // Background C is 12. Without ice its top bit means blink, leaving 12 - 8 = 4, so the classes
  // are b4 and blink; with ice it stays bC.
  EXPECT_NE(render_html_page(blinking, "t", false).find("<span class=\"b4 fE blink\">alarm</span>"), std::string::npos);
  EXPECT_NE(render_html_page(blinking, "t", true).find("<span class=\"bC fE\">alarm</span>"), std::string::npos);
}

TEST(RenderHtmlPage, KeepsAnEmptyFirstRow) {
  // HTML drops a line feed right after <pre>: the page must not lose the
  // report's leading empty line to that rule.
  const std::string page = render_html_page(parse_display_file("\r\nx\r\n"), "t", false);
  // The browser drops the first line feed, the second is the report's empty row, and the span
  // opens the row holding x.
  EXPECT_NE(page.find("<pre class=\"report\">\n\n<span"), std::string::npos);
}

struct terminal_case {
  const char* bytes;
  colour_mode colours;
  bool ice;
  const char* expected;
};

TEST(RenderForTerminal, SetsEachRunInItsColours) {
  // PC colours are renumbered for SGR: in 3E, foreground 14 is bright brown, ANSI 3, giving 93,
  // and background 3 is cyan, ANSI 6, giving 46. Each row resets before its line feed and sets its
  // colours again, and a last line without a line end still gets one.
  const terminal_case cases[] = {
      {"@X3E\xC9\xCD@X07", colour_mode::ansi16, false, "\x1b[0;93;46m╔═\x1b[0m\n"},
      {"@X0Ca\r\n@X0Eb", colour_mode::ansi16, false, "\x1b[0;91;40ma\x1b[0m\n\x1b[0;93;40mb\x1b[0m\n"},
      {"@X1Cx", colour_mode::ansi16, false, "\x1b[0;91;44mx\x1b[0m\n"},
      {"@XCEx", colour_mode::ansi16, false, "\x1b[0;5;93;41mx\x1b[0m\n"},
      {"@XCEx", colour_mode::ansi16, true, "\x1b[0;93;101mx\x1b[0m\n"},
      {"@X3Ex", colour_mode::truecolor, false, "\x1b[0;38;2;255;255;85;48;2;0;170;170mx\x1b[0m\n"},
      {"@X0Cx", colour_mode::truecolor, false, "\x1b[0;38;2;255;85;85;48;2;0;0;0mx\x1b[0m\n"},
      {"@XCEx", colour_mode::truecolor, true, "\x1b[0;38;2;255;255;85;48;2;255;85;85mx\x1b[0m\n"},
      {"@X3E\xC9\r\n\r\n", colour_mode::none, false, "╔\n\n"},
      {"\r\n", colour_mode::ansi16, false, "\n"},
  };
  for (const terminal_case& example : cases) {
    EXPECT_EQ(render_for_terminal(parse_display_file(example.bytes), example.colours, example.ice), example.expected)
        << "input " << example.bytes;
  }
}

TEST(RenderForTerminal, WrapsAt80Columns) {
  // The input holds no line end, so the break after 80 comes from wrapping alone.
  const std::string out = render_for_terminal(parse_display_file(std::string(85, 'a')), colour_mode::none, false);
  EXPECT_EQ(out, std::string(80, 'a') + "\n" + std::string(5, 'a') + "\n");
}

TEST(RenderPlainText, WritesTheVisibleTextAsUtf8) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL byte, which shows as a blank. The literal is split before "end"
  // because its e would otherwise extend the hex escape. The lone @ starts no code and stays text.
  EXPECT_EQ(render_plain_text(parse_display_file("@X3E\xC9\xCD\xBB@X07 @ x\r\n\r\n@X0C\x84\x01\x00"
                                                 "end"s)),
            "╔═╗ @ x\n\nä☺ end\n");
  // Unlike the terminal form, plain text keeps a long line whole.
  EXPECT_EQ(render_plain_text(parse_display_file(std::string(85, 'a'))), std::string(85, 'a') + "\n");
}

}  // namespace
}  // namespace tervalis::view
