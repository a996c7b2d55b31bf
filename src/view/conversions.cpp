/*
 * Writes a display document in a chosen text format. Each format is a row of a table that points
 * to its rules: a function for colour changes, one for text, and an ending. conversion_writer runs
 * these rules without knowing the format, remembers the colours last written and calls for a
 * change only when they differ. convert_display_file passes it the lines in order and then calls
 * finish, which must come last because it sets the final colours and adds the ending.
 */
#include "view/conversions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "cp437/cp437.h"
#include "cp437/palette.h"
#include "view/sauce_record.h"

namespace tervalis::view {

// How one format writes a colour change and a run of text. `written` is
// empty before the first change.
struct format_rules {
  // Gets the old colours as well as the new: the pipe rules write only the half that changed,
  // while the other formats ignore the old ones.
  void (*set_colours)(std::string& out, const std::optional<display_colours>& written, display_colours wanted);
  // Gets the colours in force because pipe and @X text repeat them to break up a sequence that
  // would read as a code.
  void (*append_text)(std::string& out, std::string_view text, display_colours colours);
  const char* ending;  // after everything else
};

namespace {

constexpr const char* hex_digits = "0123456789ABCDEF";
constexpr char ctrl_a = '\x01';

// std::isalnum is undefined for negative values, which bytes from 0x80 up are where char is
// signed.
bool alphanumeric(char byte) { return std::isalnum(static_cast<unsigned char>(byte)) != 0; }

// Whether a "|" followed by `next` starts a code on some pipe-code board:
// a colour ("|12", "|UN") or a cursor move ("|[X05").
bool starts_pipe_code(char next) { return alphanumeric(next) || next == '['; }

void append_code_page_437(std::string& out, std::string_view text, display_colours) {
  // Built on the first call and kept, so each byte costs one lookup.
  static const auto shown = [] {
    std::array<char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
      table[static_cast<std::size_t>(byte)] =
          is_terminal_control(static_cast<char>(byte)) ? ' ' : static_cast<char>(byte);
    }
    return table;
  }();
  const std::size_t start = out.size();
  out.resize(start + text.size());
  // Taken after the resize, which may move the buffer.
  char* const into = out.data() + start;
  for (std::size_t at = 0; at < text.size(); ++at) into[at] = shown[static_cast<unsigned char>(text[at])];
}

// --- ANSI --------------------------------------------------------------------

void set_ansi_colours(std::string& out, const std::optional<display_colours>&, display_colours wanted) {
  // The leading 0 clears bold and blink, which would otherwise stay on from an earlier colour.
  // Foreground 14 on background 9 adds both 1 and 5, then the ANSI digits for colours 6 and 1.
  out += "\x1b[0;";
  if (wanted.foreground >= 8) out += "1;";
  if (wanted.background >= 8) out += "5;";
  out += '3';
  out += static_cast<char>('0' + cga_to_ansi[wanted.foreground & 7]);
  out += ";4";
  out += static_cast<char>('0' + cga_to_ansi[wanted.background & 7]);
  out += 'm';
}

void append_utf8_glyphs(std::string& out, std::string_view text, display_colours) {
  for (const char byte : text) append_cp437_glyph(out, static_cast<std::uint8_t>(byte));
}

// --- pipe codes --------------------------------------------------------------

void append_pipe_code(std::string& out, int code) {
  // Two digits each time, so that a digit in the text behind is not taken into the code: 7 gives
  // "|07". This holds for codes 0 to 99.
  out += '|';
  out += static_cast<char>('0' + code / 10);
  out += static_cast<char>('0' + code % 10);
}

void set_pipe_colours(std::string& out, const std::optional<display_colours>& written, display_colours wanted) {
  if (!written || written->foreground != wanted.foreground) append_pipe_code(out, wanted.foreground);
  // Backgrounds are numbered from 16, so background 1 is "|17". Going from 7 on 0 to 14 on 0
  // writes "|14" alone.
  if (!written || written->background != wanted.background) append_pipe_code(out, 16 + wanted.background);
}

void append_pipe_text(std::string& out, std::string_view text, display_colours colours) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    append_code_page_437(out, text.substr(at, 1), colours);
    if (text[at] == '|' && at + 1 < text.size() && starts_pipe_code(text[at + 1])) {
      // Repeating the current foreground parts the bar from what follows without changing a
      // colour: "|12" in colour 7 becomes "||0712", which reads as a bar, the code 07 and the text
      // "12".
      append_pipe_code(out, colours.foreground);
    }
  }
}

// --- Ctrl-A codes ------------------------------------------------------------

void append_ctrl_a(std::string& out, char letter) {
  out += ctrl_a;
  out += letter;
}

void set_ctrl_a_colours(std::string& out, const std::optional<display_colours>&, display_colours wanted) {
  constexpr const char* foreground_letters = "KBGCRMYW";
  // From normal each time: what a letter keeps of the earlier colours
  // differs between readers.
  append_ctrl_a(out, 'N');
  // The low three bits pick the letter, so 4 and 12 both give R, and 12 adds H below. The
  // background is a digit in ANSI order instead.
  append_ctrl_a(out, foreground_letters[wanted.foreground & 7]);
  if (wanted.foreground >= 8) append_ctrl_a(out, 'H');
  append_ctrl_a(out, static_cast<char>('0' + cga_to_ansi[wanted.background & 7]));
  if (wanted.background >= 8) append_ctrl_a(out, 'I');
}

void append_ctrl_a_text(std::string& out, std::string_view text, display_colours colours) {
  for (const char byte : text) {
    if (byte == ctrl_a) {
      out += ' ';
    } else {
      append_code_page_437(out, std::string_view(&byte, 1), colours);
    }
  }
}

// --- @X codes ----------------------------------------------------------------

void append_pcb_code(std::string& out, display_colours colours) {
  out += "@X";
  // Background first: 14 on 1 gives "@X1E". Both must be 0 to 15 to stay within the digits.
  out += hex_digits[colours.background];
  out += hex_digits[colours.foreground];
}

void set_pcb_colours(std::string& out, const std::optional<display_colours>&, display_colours wanted) {
  append_pcb_code(out, wanted);
}

void append_pcb_text(std::string& out, std::string_view text, display_colours colours) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    out += is_terminal_control(text[at]) ? ' ' : text[at];
    // The code goes between the "@" and the "X" of the text: "@X1E" shown in 7 on 0 becomes
    // "@@X07X1E".
    if (text[at] == '@' && at + 1 < text.size() && (text[at + 1] == 'X' || text[at + 1] == 'x')) {
      append_pcb_code(out, colours);
    }
  }
}

void set_no_colours(std::string&, const std::optional<display_colours>&, display_colours) {}

// The ending resets the terminal, so that what is printed after the file does not take on its last
// colours.
constexpr format_rules ansi_rules{set_ansi_colours, append_code_page_437, "\x1b[0m"};
constexpr format_rules utf8_ansi_rules{set_ansi_colours, append_utf8_glyphs, "\x1b[0m"};
constexpr format_rules pipe_rules{set_pipe_colours, append_pipe_text, ""};
constexpr format_rules ctrl_a_rules{set_ctrl_a_colours, append_ctrl_a_text, ""};
constexpr format_rules pcb_rules{set_pcb_colours, append_pcb_text, ""};
constexpr format_rules text_rules{set_no_colours, append_code_page_437, ""};

// Pipe and Ctrl-A readers show a SAUCE record as text.
constexpr conversion_format_entry format_table[] = {
    {conversion_format::ansi, "ansi", true, sauce_ansi_file, true, &ansi_rules},
    {conversion_format::utf8_ansi, "utf8ansi", true, sauce_ansi_file, true, &utf8_ansi_rules},
    {conversion_format::pipe, "pipe", false, sauce_ascii_file, false, &pipe_rules},
    {conversion_format::ctrl_a, "ctrla", false, sauce_ascii_file, false, &ctrl_a_rules},
    {conversion_format::pcb, "pcb", true, sauce_pcboard_file, false, &pcb_rules},
    {conversion_format::text, "text", true, sauce_ascii_file, false, &text_rules},
};

}  // namespace

bool is_terminal_control(char byte) {
  // Compared as unsigned: a signed byte from 0x80 up would count as below 0x20, and code page 437
  // letters would turn into blanks.
  const auto code = static_cast<unsigned char>(byte);
  return code < 0x20 || code == 0x7F;
}

std::span<const conversion_format_entry> conversion_formats() { return format_table; }

const conversion_format_entry& conversion_format_details(conversion_format format) {
  // The result is used without a test for the end, so each conversion_format value must have a row
  // in the table.
  return *std::find_if(std::begin(format_table), std::end(format_table),
                       [format](const conversion_format_entry& entry) { return entry.format == format; });
}

std::optional<conversion_format> conversion_format_named(std::string_view name) {
  for (const conversion_format_entry& entry : format_table) {
    // An exact comparison, so "PCB" is not found.
    if (entry.name == name) return entry.format;
  }
  return std::nullopt;
}

std::string conversion_format_names(bool (*wanted)(const conversion_format_entry&), std::string_view last_joiner) {
  std::vector<std::string_view> names;
  for (const conversion_format_entry& entry : format_table) {
    if (wanted(entry)) names.push_back(entry.name);
  }
  std::string list;
  for (std::size_t index = 0; index < names.size(); ++index) {
    // The last joiner stands only before the final name: with " or " the whole table gives "ansi,
    // utf8ansi, pipe, ctrla, pcb or text". A single name gets no joiner.
    if (index > 0) list += index + 1 == names.size() ? last_joiner : std::string_view(", ");
    list += names[index];
  }
  return list;
}

conversion_writer::conversion_writer(conversion_format format) : rules_(*conversion_format_details(format).rules) {}

void conversion_writer::change_to(std::string& out, display_colours wanted) {
  // Nothing is written yet at the first run, so its colours go out even if they are a reader's
  // usual ones.
  if (written_ && *written_ == wanted) return;
  rules_.set_colours(out, written_, wanted);
  written_ = wanted;
}

void conversion_writer::line(std::string& out, const display_line& line, display_colours end_colours, bool ended) {
  for (const display_run& run : line) {
    change_to(out, run.colours);
    rules_.append_text(out, run.text, run.colours);
  }
  if (!ended) return;
  // Set before the line end, as the file does, so that a terminal that
  // fills a new row with the background in force fills it alike.
  if (written_) change_to(out, end_colours);
  out += "\r\n";
}

void conversion_writer::finish(std::string& out, display_colours final_colours) {
  // A document without runs gets no colour code here, though the ending is still added.
  if (written_) change_to(out, final_colours);
  out += rules_.ending;
}

std::string convert_display_file(const display_document& document, conversion_format format) {
  conversion_writer writer(format);
  std::string out;
  for (std::size_t index = 0; index < document.lines.size(); ++index) {
    // A line with another behind it must have ended; only for the last one does the document have
    // to say.
    const bool ended = index + 1 < document.lines.size() || document.last_line_ended;
    // Needs line_end_colours to hold an entry for each line, an unended last one included.
    writer.line(out, document.lines[index], document.line_end_colours[index], ended);
    if (!ended) break;
  }
  writer.finish(out, document.final_colours);
  return out;
}

}  // namespace tervalis::view
