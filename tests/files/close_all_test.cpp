/*
 * Closes two channels with one call, numbers 2 and 255, one opened for writing and one for
 * appending, and checks that both end up closed and that the line written to each reaches its file
 * ended by CR LF.
 */
#include <gtest/gtest.h>

#include "files/channels.h"
#include "support/test_support.h"

namespace tervalis {
namespace {

using testing::read_file;
using testing::temporary_folder;

TEST(CloseAll, ClosesEveryChannelAndFlushesWhatWasWritten) {
  temporary_folder folder;
  channel_table files;
  files.open(folder.file("report.pcb"), 2, open_mode::writing);
  files.write_line(2, "kept");
  files.open(folder.file("error.log"), 255, open_mode::appending);
  files.write_line(255, "logged");
  files.close_all();
  EXPECT_FALSE(files.is_open(2));
  EXPECT_FALSE(files.is_open(255));
  // Closing flushed the buffers; nothing is added at the close.
  EXPECT_EQ(read_file(folder.file("report.pcb")), "kept\r\n");
  EXPECT_EQ(read_file(folder.file("error.log")), "logged\r\n");
}

}  // namespace
}  // namespace tervalis
