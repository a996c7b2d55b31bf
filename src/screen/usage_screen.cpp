#include "screen/usage_screen.h"

#include <string>

#include "screen/panel.h"
#include "screen/text_screen.h"
#include "version.h"

namespace tervalis {

namespace {

struct placed_text {
  int row;
  int column;
  const char* text;
};

void show_at(screen& display, int row, int column, std::string_view text) {
  display.place_cursor(row, column);
  display.show_text(text, true);
}

// One help row per configuration line; line 6 is read but not used, so it
// has none.
constexpr placed_text help_rows[] = {
    {8, 5, "Line  1: O:\\UUPCB\\ADMIN\\NET.....Full name and path to your NET file"},
    {9, 5, "Line  2: O:\\UUPCB\\UUPCB.DBF.....Full name and path to UUPCB.DBF file"},
    {10, 5, "Line  3: O:\\UUPCB\\LEAVE.OUT.....Full name and path to EXEPTION file"},
    {11, 5, "Line  4: 12.....................Number of entries to log"},
    {12, 5, "Line  5: Quorvan Flagship BBS...Name of your BBS"},
    {14, 5, "Line  7: Tervalis.PCB...........Output file name (uses PCB @X codes)"},
    {15, 5, "Line  8: Y or N.................Newsgroup info included Yes or No"},
    {16, 5, "Line  9: O:\\UUPCB\\PostLOG.......Full name & path to your POST LOG file"},
};

}  // namespace

void usage_screen(screen& display) {
  // Each panel is drawn over the one before, so the order is the layout.
  panel_parameters outer{1, 78, 22, 1, 14, 3, 1, 1, "", 0, 8, 8};
  panel(display, outer);
  display.set_colours(11, 3);
  show_at(display, 21, 4, std::string("Tervalis ") + version_text);

  panel_parameters middle{2, 75, 18, 2, 14, 4, 2, 1, "", 1, 0, 0};
  panel(display, middle);
  display.set_colours(14, 4);
  show_at(display, 3, 16, "Error : Syntax = Tervalis D:\\UUPCB\\ADMIN\\Tervalis.CFG ");
  show_at(display, 4, 8, "Where Tervalis.CFG is the name to your TERVALIS configuration file");

  panel_parameters inner{5, 71, 17, 4, 11, 7, 1, 1, "", 0, 8, 8};
  panel(display, inner);
  display.set_colours(9, 7);
  show_at(display, 6, 22, "Tervalis Config file information");
  display.set_colours(11, 7);
  // Joins the inner panel's edges: a title band above, the help rows below.
  show_at(display, 7, 4, panel_divider(71));
  display.set_colours(14, 7);
  for (const placed_text& help : help_rows) show_at(display, help.row, help.column, help.text);

  // The prompt comes back below the panels.
  display.set_colours(7, 0);
  display.place_cursor(24, 1);
}

}  // namespace tervalis
