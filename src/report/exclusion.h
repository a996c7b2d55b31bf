// The exclusion list: newsgroups to leave out of the report.
//
// The exclusion file (configuration line 3) holds one name per line, read
// with the line-reading rules of the file layer. A candidate is excluded
// when some line equals it whole after upper-casing a-z in both; lines are
// used unchanged otherwise (no trimming), and an empty line excludes an
// empty candidate.
//
// The file is loaded once into a name set (on the module's own channel 6:
// opened, read, closed) and loaded again only when it may have changed, so
// the cost does not grow with candidates times lines. On a local file
// system a watch (os/file_change_watch.h) tells that without a system
// call per test; elsewhere, or when the watch cannot start, each test
// compares the file's identity, size, modification time and inode change
// time with those it had when loaded. It is opened first when the first
// candidate is tested: a missing file raises 53 then, and a run without
// candidates never notices it.
#ifndef TERVALIS_REPORT_EXCLUSION_H
#define TERVALIS_REPORT_EXCLUSION_H

#include <string>
#include <string_view>

#include "files/channels.h"
#include "os/file_change_watch.h"
#include "os/file_identity.h"
#include "report/name_set.h"

namespace tervalis {

// The module's own channel for the exclusion file.
inline constexpr int exclusion_channel = 6;

// The loaded list and what identified the file when it was loaded.
struct exclusion_list {
  bool loaded = false;
  name_set upper_cased_names;
  // The configured DOS name and the POSIX path it resolved to when the file
  // was loaded: the tests after it stat that path and do not resolve the
  // same name again.
  std::string dos_name;
  std::string resolved_path;
  file_facts facts;
  // The watch started for it; 0: none, the facts are compared instead.
  change_watch_number watch = 0;
  // What failures and notices on the file name it by.
  file_role role;
};

// The run tests no more candidates: the watch ends now, so that the
// program's end does not wait for the kernel to let go of it. A test after
// this compares the file's facts instead.
void stop_watching(exclusion_list& list);

// True when the exclusion file named `exclusion_file` (a DOS name) lists
// `candidate`; `list` keeps what was loaded for the next test. Raises the
// file layer's errors (53 for a missing file).
bool is_excluded_looking_at_the_file(channel_table& files, exclusion_list& list, std::string_view exclusion_file,
                                     std::string_view candidate);
// The same for one candidate after another against the same file name, as
// a section's rows test them: the common case, the file loaded last from
// that name still watched and unchanged, costs no call, and whether the
// list came from that name is known from the last test, not compared again
// each time. Holds on to its arguments; nothing else may load `list` while
// it lives.
class exclusion_test {
 public:
  exclusion_test(channel_table& files, exclusion_list& list, std::string_view exclusion_file)
      : files_(files), list_(list), exclusion_file_(exclusion_file), watched_(watched_as_named()) {}

  bool excludes(std::string_view candidate) {
    if (watched_ && !watched_file_may_have_changed(list_.watch))
      return list_.upper_cased_names.contains_upper_cased(candidate);
    const bool excluded = is_excluded_looking_at_the_file(files_, list_, exclusion_file_, candidate);
    watched_ = watched_as_named();
    return excluded;
  }

 private:
  // Whether the list loaded last came from the file named and is watched:
  // then the watch is asked, not the file.
  bool watched_as_named() const { return list_.loaded && list_.watch != 0 && list_.dos_name == exclusion_file_; }

  channel_table& files_;
  exclusion_list& list_;
  std::string_view exclusion_file_;
  bool watched_;
};

// One test on its own.
inline bool is_excluded(channel_table& files, exclusion_list& list, std::string_view exclusion_file,
                        std::string_view candidate) {
  return exclusion_test(files, list, exclusion_file).excludes(candidate);
}

}  // namespace tervalis

#endif
