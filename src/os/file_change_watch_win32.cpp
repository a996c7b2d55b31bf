#include "os/file_change_watch.h"

// Windows: no watch. The exclusion list's change test then compares the
// file's facts (identity, size and the modification and change times) each
// time, which costs one status call a question.
namespace tervalis {

bool take_change_notice_signal() { return false; }

bool on_watched_file_system(const std::string&) { return false; }

change_watch_number start_change_watch(const std::string&) { return 0; }

void stop_change_watch() {}

void end_change_watch_early() {}

change_watch_number change_watch_state::quiet_watch = 0;
volatile std::sig_atomic_t change_watch_state::notices_waiting = 0;

bool change_watch_state::watched_file_may_have_changed_reading_notices(change_watch_number) { return true; }

}  // namespace tervalis
