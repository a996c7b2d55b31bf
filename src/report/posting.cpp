#include "report/posting.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "errors/dos_error.h"
#include "report/exclusion.h"
#include "report/layout.h"
#include "report/report_figures.h"
#include "screen/run_screens.h"
#include "values/number.h"
#include "values/text.h"

namespace tervalis {

namespace {

// The post log's header: read and not used.
constexpr int header_lines = 5;

// Field widths of a row; the frame above uses other widths.
constexpr std::int32_t conference_name_field = 16;
constexpr std::int32_t newsgroup_name_field = 46;

constexpr std::string_view no_messages_line = "                     @X0CNo messages imported on last mail run@X07";
constexpr std::string_view messages_heading = "     @X0CMessages information@X07";
constexpr std::string_view total_label = "       @X0BTotal messages imported on last mail run :@X0C";

// The section's last lines, up to the empty line before the footer, and the
// outcome on the screen.
void finish_section(machine& dos, int report_channel, std::initializer_list<std::string_view> last_lines,
                    std::string_view message) {
  for (std::string_view text : last_lines) dos.files.write_line(report_channel, text);
  posting_done(dos.display, message);
}

}  // namespace

std::string posting_newsgroup_name(std::string_view line) {
  // The name starts at column 21; a blank in column 21 itself does not end it.
  std::int32_t end = search(line, " ", 22);
  if (end == 0) end = 21;
  return trim_both(middle_part(line, 21, end - 21));
}

namespace {

constexpr std::uint64_t every_byte = 0x0101010101010101u;
constexpr std::uint64_t high_bits = 0x80u * every_byte;
constexpr std::uint64_t all_blanks = 0x20u * every_byte;

// The first blank in [from, end), or end: 32 bytes a step where the
// processor compares 16 at once, else eight (in a word of bytes each XORed
// with a blank, the lowest byte whose high bit the subtraction below sets
// is the first zero one: a borrow only marks bytes above a zero one).
[[gnu::always_inline]] inline const char* first_blank(const char* from, const char* end) {
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(' ');
  const auto blanks_among_16 = [blanks](const char* bytes) {
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), blanks)));
  };
  for (; end - from >= 32; from += 32) {
    const std::uint32_t found = blanks_among_16(from) | blanks_among_16(from + 16) << 16;
    if (found != 0) return from + std::countr_zero(found);
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - from >= 8; from += 8) {
      std::uint64_t word;
      std::memcpy(&word, from, 8);
      const std::uint64_t blanks_zero = word ^ all_blanks;
      const std::uint64_t zero_bytes = (blanks_zero - every_byte) & ~blanks_zero & high_bits;
      if (zero_bytes != 0) return from + std::countr_zero(zero_bytes) / 8;
    }
  }
  while (from < end && *from != ' ') ++from;
  return from;
}

[[gnu::always_inline]] inline std::string_view newsgroup_name_view(std::string_view line) {
  // Columns 22 on hold no blank before the one that ends the name, so a
  // blank can only be in column 21, where the name starts.
  constexpr std::size_t name_start = 20;
  if (line.size() <= name_start + 1) return {};
  const char* const end = line.data() + line.size();
  const char* blank = first_blank(line.data() + name_start + 1, end);
  if (blank == end) return {};
  const std::size_t first = line[name_start] == ' ' ? name_start + 1 : name_start;
  return {line.data() + first, static_cast<std::size_t>(blank - line.data()) - first};
}

}  // namespace

std::string_view posting_newsgroup_name_view(std::string_view line) { return newsgroup_name_view(line); }

namespace {

// A name too long for its field is followed by one blank, as in the
// newsgroup directory.
std::int32_t newsgroup_name_padding(std::string_view newsgroup_name) {
  const auto name_length = static_cast<std::int32_t>(newsgroup_name.size());
  return name_length <= newsgroup_name_field ? newsgroup_name_field - name_length : 1;
}

}  // namespace

posting_row_result posting_row(std::string_view line, std::string_view newsgroup_name) {
  const std::string conference_number = left_part(line, 5);
  const std::string conference_name = trim_trailing(middle_part(line, 7, 14));
  // The count is the line's last five characters, whatever the other fields took.
  const std::string count_text = trim_both(right_part(line, 5));
  const std::int32_t message_count = round_to_32(number_value(count_text));

  const std::string row = join_all({
      "@X0C",
      conference_number,
      "   ",
      "@X0E",
      conference_name,
      blanks(conference_name_field - static_cast<std::int32_t>(conference_name.size())),
      newsgroup_name,
      blanks(newsgroup_name_padding(newsgroup_name)),
      "@X0B",
      count_text,
  });
  return {row, message_count};
}

namespace {

// Digits alone (at most five here) are their value, exactly as the full
// conversion gives it, and need no rounding; any other text takes both.
std::int32_t message_count_of(std::string_view count_text) {
  std::int32_t value = 0;
  for (const char byte : count_text) {
    if (byte < '0' || byte > '9') return round_to_32(number_value(count_text));
    value = value * 10 + (byte - '0');
  }
  return count_text.empty() ? round_to_32(number_value(count_text)) : value;
}

// The count text (the line's last five bytes, blanks cut at both ends) and
// its value.
struct count_field {
  std::string_view text;
  std::int32_t value;
};

// The usual count, set to the right (blanks, then digits to the line's
// end), is cut and converted in one pass; any other takes the steps.
[[gnu::always_inline]] inline count_field count_field_of(std::string_view line) {
  const std::size_t size = line.size();
  if (size >= 5) {
    const char* const field = line.data() + size - 5;
    std::size_t first = 0;
    while (first < 5 && field[first] == ' ') ++first;
    std::int32_t value = 0;
    std::size_t at = first;
    for (; at < 5 && static_cast<unsigned char>(field[at] - '0') <= 9; ++at) value = value * 10 + (field[at] - '0');
    if (at == 5 && first < 5) return {std::string_view(field + first, 5 - first), value};
  }
  const std::string_view text = trim_both_short_view(line.substr(size < 5 ? 0 : size - 5));
  return {text, message_count_of(text)};
}

[[gnu::always_inline]] inline posting_row_fields fields_of(std::string_view line, std::string_view newsgroup_name) {
  const count_field count = count_field_of(line);
  posting_row_fields row;
  row.conference_number = line.substr(0, 5);
  row.conference_field = field_view(line, 6, 14);
  row.newsgroup_name = newsgroup_name;
  row.count_text = count.text;
  row.message_count = count.value;
  // "@X0C", the number, "   @X0E", the name's field, the newsgroup's, "@X0B", the count.
  row.size = 4 + row.conference_number.size() + 7 + conference_name_field + newsgroup_name.size() +
             static_cast<std::size_t>(newsgroup_name_padding(newsgroup_name)) + 4 + row.count_text.size();
  // What joining the pieces raises for a row past the longest text.
  if (row.size > max_text_length) raise_error(illegal_function_call);
  return row;
}

// Where the fields of a usual row start: "@X0C", the number, "   @X0E",
// the name's field, the newsgroup's, "@X0B", the count.
constexpr std::size_t conference_field_at = 16;
constexpr std::size_t newsgroup_field_at = conference_field_at + conference_name_field;
constexpr std::size_t count_label_at = newsgroup_field_at + newsgroup_name_field;
constexpr std::size_t count_at = count_label_at + 4;

constexpr std::string_view sixteen_blanks = "                ";
// Four fields of sixteen blanks cover the two fields, the last one reaching
// over the third.
static_assert(conference_field_at + 48 >= count_label_at - 16);

// A piece whose size is known where it is put: one or two stores.
[[gnu::always_inline]] inline void put_bytes(char* to, std::string_view piece) {
  std::memcpy(to, piece.data(), piece.size());
}

// A piece of at most 48 bytes, in word copies that may overlap.
[[gnu::always_inline]] inline char* copy_piece_within_48(std::string_view piece, char* to) {
  const std::size_t size = piece.size();
  if (size < 16) return copy_piece(piece, to);
  std::memcpy(to, piece.data(), 16);
  if (size > 32) std::memcpy(to + 16, piece.data() + 16, 16);
  std::memcpy(to + size - 16, piece.data() + size - 16, 16);
  return to + size;
}

[[gnu::always_inline]] inline char* put_row(const posting_row_fields& row, char* to) {
  // A usual row: every field at its place, the line long enough for all of
  // them. Word copies put it, the later ones over the ends of the earlier.
  if (row.conference_field.size() == 14 && row.newsgroup_name.size() <= newsgroup_name_field) {
    const char* const line = row.conference_number.data();
    const std::size_t count_size = row.count_text.size();
    char* const end = to + count_at + count_size;
    // The count first, in one word that ends with it (the line has eight
    // bytes there): the fields before it go over the word's other bytes.
    std::memcpy(end - 8, row.count_text.data() + count_size - 8, 8);
    put_bytes(to + conference_field_at, sixteen_blanks);
    put_bytes(to + conference_field_at + 16, sixteen_blanks);
    put_bytes(to + conference_field_at + 32, sixteen_blanks);
    put_bytes(to + count_label_at - 16, sixteen_blanks);
    put_bytes(to, "@X0C");
    std::memcpy(to + 4, line, 8);
    put_bytes(to + 9, "   @X0E");
    // The conference name's field: its bytes as the line has them, its
    // trailing blanks among them.
    std::memcpy(to + conference_field_at, line + 6, 8);
    std::memcpy(to + conference_field_at + 6, line + 12, 8);
    copy_piece_within_48(row.newsgroup_name, to + newsgroup_field_at);
    put_bytes(to + count_label_at, "@X0B");
    return end;
  }
  to = copy_piece("@X0C", to);
  to = copy_piece(row.conference_number, to);
  to = copy_piece("   @X0E", to);
  // Only blanks are cut from the name, so its field holds the line's bytes.
  to = copy_into_field(row.conference_field, conference_name_field, to);
  if (row.newsgroup_name.size() <= newsgroup_name_field) {
    to = copy_into_field(row.newsgroup_name, newsgroup_name_field, to);
  } else {
    to = copy_piece(row.newsgroup_name, to);
    *to++ = ' ';
  }
  to = copy_piece("@X0B", to);
  return copy_piece(row.count_text, to);
}

}  // namespace

posting_row_fields posting_row_fields_of(std::string_view line, std::string_view newsgroup_name) {
  return fields_of(line, newsgroup_name);
}

char* put_posting_row(const posting_row_fields& row, char* to) { return put_row(row, to); }

void posting_section(machine& dos, int report_channel, std::string_view post_log, const file_role& post_log_role,
                     exclusion_list& exclusions, std::string_view exclusion_file) {
  channel_table& files = dos.files;
  posting_busy(dos.display);
  files.open(post_log, post_log_channel, open_mode::reading, post_log_role);
  // Rows this run writes must never be read back, whatever alias of the
  // post log the report turns out to be.
  files.read_no_further_than_length_at_open(post_log_channel);
  files.write_line(report_channel, "");
  files.write_line(report_channel, "");
  write_table_heading(files, report_channel, posting_title, dos.clock, posting_frame());
  if (dos.figures) dos.figures->postings_begin();

  for (int line = 0; line < header_lines; ++line) files.skip_line(post_log_channel);
  if (files.at_end(post_log_channel)) {
    finish_section(dos, report_channel, {rule_line(), no_messages_line, rule_line(), ""},
                   "No messages imported on last mail run");
    if (dos.figures) dos.figures->postings_total(std::nullopt);
    return;
  }

  // 32 bits, like the mail-run totals; the sum wraps without a test.
  std::int32_t message_total = 0;
  // Common lines are taken where they were read; one buffer for any other.
  // The rows are made straight in the report's buffer.
  std::string held;
  std::string_view line;
  exclusion_test excluded(files, exclusions, exclusion_file);
  while (files.read_next_line(post_log_channel, held, line)) {
    const std::string_view newsgroup_name = newsgroup_name_view(line);
    if (excluded.excludes(newsgroup_name)) continue;
    const posting_row_fields row = adding_context([&] { return fields_of(line, newsgroup_name); },
                                                  [&](dos_error& failure) {
                                                    if (failure.context().broken_rule.empty()) {
                                                      failure.context().broken_rule =
                                                          "the message count is more than 32 bits hold";
                                                    }
                                                    // The failure is in the line just read.
                                                    files.describe(post_log_channel, failure.context());
                                                  });
    message_total = wrapping_add_32(message_total, row.message_count);
    files.write_made_line(
        report_channel, row.size, [&row](char* to) __attribute__((always_inline)) { put_row(row, to); });
    if (dos.figures) {
      dos.figures->posting(row.conference_number, trim_trailing_view(row.conference_field), newsgroup_name,
                           row.count_text);
    }
  }
  finish_section(dos, report_channel,
                 {"", "", messages_heading, rule_line(), join_all({total_label, number_text(message_total), "@X07"}),
                  rule_line(), ""},
                 "Posting entries complete");
  if (dos.figures) dos.figures->postings_total(number_text(message_total));
}

}  // namespace tervalis
