// The report's figures as JSON (tervalis --json FILE), written as the
// report's rows are.
//
// The sections hand each row over as they write it, so that a run with
// millions of rows keeps no more of them than a buffer; the file is built
// beside FILE and renamed into place only when the run has ended, with the
// whole record of a completed run or the failure object of a failed one, so
// that a reader never sees half a file or a stale success. Texts are the
// report's code page 437 bytes as UTF-8, trimmed of the blanks around them;
// a "_value" key beside a text holds its number (null when it does not read
// as one). The key names are documented in tervalis(1) and fixed by the
// installed JSON Schema (report.schema.json).
//
// Nothing here raises: a file that cannot be written is noticed once (its
// errno kept) and told by the caller at the end.
#ifndef TERVALIS_REPORT_REPORT_FIGURES_H
#define TERVALIS_REPORT_REPORT_FIGURES_H

#include <optional>
#include <string>
#include <string_view>

#include "os/file_bytes.h"

namespace tervalis {

struct mail_run_line;

// The summary's five numbers, as their number texts.
struct mail_run_summary_texts {
  std::string sent_total, received_total, lowest_rate, highest_rate, average_rate;
};

inline constexpr int report_figures_schema_version = 1;

class report_figures {
 public:
  // `path`: a Linux path, taken as written.
  explicit report_figures(std::string path);

  const std::string& path() const { return file_.path(); }

  // The mail-run section's title line: the run's date and time.
  void run_title(std::string_view title_line);
  void mail_run(const mail_run_line& fields);
  void mail_run_summary(const mail_run_summary_texts& summary);
  void newsgroup_directory_begins();
  void newsgroup(std::string_view newsgroup, std::string_view conference_number, std::string_view conference_name);
  void postings_begin();
  void posting(std::string_view conference_number, std::string_view conference_name, std::string_view newsgroup,
               std::string_view messages);
  // The message total's number text; none when the post log held no rows.
  void postings_total(std::optional<std::string_view> total);

  // The end of a completed run, or of a failed one (`message`: the
  // standard-error line without "tervalis: "); the file is then renamed
  // into place. False when it could not be written (errno in failure()).
  bool completed();
  bool failed(int error_number, std::string_view message);
  int failure() const { return file_.failure(); }

 private:
  void put(std::string_view bytes);
  enum class open_list { none, mail_runs, newsgroup_directory, postings };
  void close_open_list();
  void start_list(std::string_view opening, open_list list);
  void begin_object();

  replacing_file file_;
  bool opened_ = false;
  // What is open in the file: the mail-run list, the directory's or the
  // postings' rows; how many rows it has.
  open_list list_ = open_list::none;
  long rows_in_list_ = 0;
  bool mail_runs_written_ = false;
  bool directory_written_ = false;
  bool postings_written_ = false;
};

// JSON's text for `text`: the code page 437 bytes as UTF-8 in double
// quotes, quotes, backslashes and control bytes escaped.
std::string json_text(std::string_view cp437_text);

// The number a text reads as, in JSON ("-12", "2.5"), or "null": an
// optional sign, digits and an optional fraction, blanks around them.
std::string json_number_of(std::string_view text);

// "08-Jul-94" (or with a four-digit year) as "1994-07-08", in JSON quotes;
// two-digit years 69-99 are 19xx and 00-68 20xx; "null" for anything else.
std::string json_date_of(std::string_view text);

}  // namespace tervalis

#endif
