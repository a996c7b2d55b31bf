#include "screen/run_screens.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "screen/panel.h"
#include "values/text.h"
#include "version.h"

namespace tervalis {

namespace {

constexpr std::string_view progress_text = "Chaining final output ";
constexpr int progress_row = 4;
constexpr int progress_column = 4;

}  // namespace

void opening_screen(screen& display) {
  panel_parameters outer{1, 78, 16, 1, 14, 3, 1, 1, "", 0, 8, 8};
  panel(display, outer);
  display.set_colours(11, 3);
  display.place_cursor(15, 4);
  display.show_text(std::string("Tervalis ") + version_text, true);
  panel_parameters inner{2, 74, 12, 3, 14, 4, 2, 1, "", 1, 8, 8};
  panel(display, inner);
}

void report_header_message(screen& display, std::string_view report_file) {
  display.set_colours(14, 4);
  display.place_cursor(3, 4);
  display.show_text("PCB @X header - printed to ", false);
  display.show_text(report_file, true);
  display.set_colours(0, 7);
}

// Drawn call by call this is some 150 screen operations per line; its end
// state (cells, cursor, colours) depends only on the counter, so only the
// cells that do not already hold it are written.
void mail_run_progress(screen& display, std::int32_t dots) {
  constexpr int text_length = static_cast<int>(progress_text.size());
  static const std::array<screen_cell, text_length + mail_run_progress_dots_per_cycle - 1> drawn = [] {
    std::array<screen_cell, text_length + mail_run_progress_dots_per_cycle - 1> cells{};
    for (int index = 0; index < static_cast<int>(cells.size()); ++index) {
      cells[index] = index < text_length
                         ? screen_cell{static_cast<std::uint8_t>(progress_text[index]), attribute_for(14, 4)}
                         : screen_cell{'.', attribute_for(11, 4)};
    }
    return cells;
  }();
  const int length = text_length + dots;
  const auto shown = display.row_cells(progress_row).subspan(progress_column - 1);
  // Most lines add one dot to what the line before drew: the cells before
  // it are compared at once.
  static_assert(std::has_unique_object_representations_v<screen_cell>);
  int index = 0;
  if (length > 1 && std::memcmp(shown.data(), drawn.data(), sizeof(screen_cell) * (length - 1)) == 0)
    index = length - 1;
  while (index < length) {
    if (shown[index] == drawn[index]) {
      ++index;
      continue;
    }
    // A run of cells that differ and share one colour pair, written at once.
    const bool in_text = index < text_length;
    const int run_end = in_text ? text_length : length;
    std::string run;
    const int run_start = index;
    while (index < run_end && !(shown[index] == drawn[index])) {
      run.push_back(static_cast<char>(drawn[index].character));
      ++index;
    }
    display.set_colours(in_text ? 14 : 11, 4);
    display.place_cursor(progress_row, progress_column + run_start);
    display.show_text(run, false);
  }
  display.set_colours(7, 0);
  display.place_cursor(2, 1);
}

void mail_run_done(screen& display, std::string_view report_file) {
  display.set_colours(14, 4);
  display.place_cursor(5, 4);
  display.show_text("Copyright notice - printed to outfile", true);
  display.set_colours(14, 4);
  display.place_cursor(9, 4);
  display.show_text("All done ! - " + upper_case(report_file), false);
  display.show_text(" has been created", true);
  display.set_colours(14, 4);
  display.place_cursor(10, 3);
  // Across the second panel (width 74), edge to edge.
  display.show_text(panel_divider(74), true);
  display.set_colours(7, 0);
  display.place_cursor(14, 1);
}

void posting_busy(screen& display) {
  display.place_cursor(7, 4);
  display.set_colours(14, 4);
  display.show_text("Busy with posting entry", true);
  display.set_colours(7, 0);
}

void posting_done(screen& display, std::string_view message) {
  display.place_cursor(8, 4);
  display.set_colours(14, 4);
  display.show_text(message, true);
  display.place_cursor(22, 1);
  display.set_colours(7, 0);
}

}  // namespace tervalis
