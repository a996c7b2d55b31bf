#include "driver/error_trap.h"

#include <optional>
#include <string_view>

#include "errors/dos_error.h"
#include "values/number.h"

namespace tervalis {

namespace {

constexpr int error_log_channel = 1;

// The third row of the error screen for the numbers the trap knows; the
// trailing blanks belong to the texts.
std::optional<std::string_view> meaning_line(int error_number) {
  switch (error_number) {
    case overflow:
      return "Meaning : Overflow - Send Haskerby a copy of your NET file";
    case bad_file_name_or_number:
      return "Meaning : Bad file name or number";
    case file_not_found:
      return "Meaning : File not found ";
    case disk_full:
      return "Meaning : Your disk is full";
    case input_past_end_of_file:
      return "Meaning : Input past end of file";
    case bad_file_name:
      return "Meaning : Bad file name";
    case permission_denied:
      return "Meaning : Permission denied ";
    case disk_not_ready:
      return "Meaning : DISK NOT READY ";
    case disk_media_error:
      return "Meaning : Disk or media error ";
    case path_file_access_error:
      return "Meaning : Path / file access error ";
    case path_not_found:
      return "Meaning : Path not found ";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string error_log_text(int error_number) {
  if (error_number == overflow) return "Error 6 - Send Haskerby a copy of your NET file : ";
  if (meaning_line(error_number)) return "Error code [" + number_text(error_number) + "]  ";
  return "Unknown error code [" + number_text(error_number) + "] please notify author";
}

void error_trap(machine& dos, int error_number) {
  channel_table& files = dos.files;
  screen& display = dos.display;
  // The report keeps every line written before the failure.
  files.close_all();
  files.open(error_log_name, error_log_channel, open_mode::appending, {"error log", 0, ""});
  // Drawn in whatever colours were in effect when the error struck.
  display.clear();
  if (const auto meaning = meaning_line(error_number)) {
    display.show_text("Error code [", false);
    display.show_number(error_number);
    display.show_text("]  ", true);
    display.show_text("", true);
    display.show_text(*meaning, true);
  } else {
    display.show_text("Unknown error code [", false);
    display.show_number(error_number);
    display.show_text("] please notify author", true);
  }
  const std::string date = date_text(dos.clock());
  const std::string time = time_text(dos.clock());
  files.write_line(error_log_channel, error_log_text(error_number) + " " + date + " " + time);
  files.close(error_log_channel);
  files.close_all();
}

void untrapped_error(machine& dos, int error_number) {
  try {
    dos.files.close_all();
  } catch (const dos_error&) {
    // The run is ending on an error already; a second one changes nothing.
  }
  screen& display = dos.display;
  if (display.cursor_column() != 1) display.end_line();
  display.show_text(standard_error_text(error_number), true);
}

}  // namespace tervalis
