/*
 * Closes the channels before throwing, so an error from closing propagates instead of run_ended.
 */
#include "textio/run_end.h"

namespace tervalis {

void end_the_run(channel_table& files, int exit_status) {
  files.close_all();
  throw run_ended{exit_status};
}

}  // namespace tervalis
