/*
 * Tests the bin_ functions on real files and a FIFO in a temporary folder: opening by name,
 * length, reading into a caller's buffer, runs of blocks, closing and trimming. Handles are the
 * system's own descriptors, so the tests also question and open them with plain system calls. The
 * fixture's open remembers each handle it gets and TearDown closes them; a test that closes such a
 * handle itself clears opened_, since the number may by then belong to another file. Expected
 * contents mostly come from counting_bytes, whose pattern shows a misplaced read.
 */
#include "dbfile/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tervalis {
namespace {

using testing::temporary_folder;
using testing::write_file;

// F_GETFD changes nothing and fails for a descriptor that is not open.
bool descriptor_is_open(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1; }

// The bytes 0, 1, 2, ... of a file, as text.
std::string counting_bytes(std::size_t count) {
  std::string bytes;
  // The letters A to Z over and over. As 252 = 9 * 26 + 18, neighbouring 252-byte records start 18
  // letters apart, so one skipped or read twice is noticed.
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>('A' + i % 26));
  return bytes;
}

class BinaryFile : public ::testing::Test {
 protected:
  // Opens `name` and remembers the handle, so that it is closed afterwards.
  std::int16_t open(const std::string& name) {
    // A value that is neither -1 nor likely as a handle, so that a bin_open that fails without
    // setting it does not pass for a refusal.
    std::int16_t handle = 1234;
    bin_open(name, handle);
    if (handle != -1) opened_.push_back(handle);
    return handle;
  }
  void TearDown() override {
    for (std::int16_t handle : opened_) bin_close(handle);
  }

  temporary_folder folder_;
  std::vector<std::int16_t> opened_;
};

TEST_F(BinaryFile, RefusedNamesGiveMinusOneAndSayWhy) {
  write_file(folder_.file("present"), "data");
  ::mkdir(folder_.file("folder").c_str(), 0755);
  const struct {
    const char* what;
    std::string name;
    std::string failure;
  } cases[] = {
      {"empty name", "", "its name is empty"},
      {"missing file", folder_.file("absent"), "No such file or directory"},
      {"missing directory", folder_.file("nowhere/present"), "No such file or directory"},
      {"a directory", folder_.file("folder"), "Is a directory"},
      {"invalid DOS name", folder_.file("pre*sent"), "its name is not a valid file name"},
      {"a name of 79 bytes", std::string(79, 'N'), "its name has more than 78 characters"},
  };
  // Each name goes through both forms of bin_open, the one without and the one with a reason.
  for (const auto& refused : cases) {
    EXPECT_EQ(open(refused.name), -1) << refused.what;
    std::int16_t handle = 1234;
    std::string failure;
    bin_open(refused.name, handle, failure);
    EXPECT_EQ(handle, -1) << refused.what;
    EXPECT_EQ(failure, refused.failure) << refused.what;
  }
}

// 3 << 30 is 3,221,225,472 bytes, above the 2,147,483,647 that a signed 32-bit length can hold.
TEST_F(BinaryFile, ALengthBeyond32BitsIsMinusOneAndSaysWhy) {
  write_file(folder_.file("huge"), "");
  // Sparse: no disk space is taken.
  ASSERT_EQ(::truncate(folder_.file("huge").c_str(), off_t{3} << 30), 0);
  const std::int16_t handle = open(folder_.file("huge"));
  ASSERT_NE(handle, -1);
  std::string failure;
  EXPECT_EQ(bin_length(handle, failure), -1);
  EXPECT_EQ(failure, "it is longer than 2 GiB");
  // Emptied so that the next reason cannot be a leftover of this one.
  failure.clear();
  EXPECT_EQ(bin_length(-1, failure), -1);
  EXPECT_EQ(failure, "Bad file descriptor");
}

TEST_F(BinaryFile, NamesOf78BytesAreOpenedAndLongerOnesRefused) {
  const std::string directory = folder_.path() + "/";
  // Keeps 78 - directory.size() from wrapping and leaves at least 9 characters for the file's own
  // name. A directory of 20 bytes gets 58 times "n".
  ASSERT_LT(directory.size(), 70u);
  const std::string name_78 = directory + std::string(78 - directory.size(), 'n');
  const std::string name_79 = name_78 + "n";
  write_file(name_78, "seventy-eight");
  write_file(name_79, "seventy-nine");
  ASSERT_EQ(name_78.size(), 78u);

  const std::int16_t handle = open(name_78);
  EXPECT_GE(handle, 5);
  std::string buffer(13, ' ');
  bin_read(handle, buffer);
  EXPECT_EQ(buffer, "seventy-eight");

  EXPECT_EQ(open(name_79), -1);
}

TEST_F(BinaryFile, AReadOnlyFileIsOpened) {
  const std::string name = folder_.file("readonly.dbf");
  write_file(name, "listed all the same");
  ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
  const std::int16_t handle = open(name);
  ASSERT_NE(handle, -1);
  // The text written above has 19 bytes.
  EXPECT_EQ(bin_length(handle), 19);
  // Asked for reading only, so that no permission (even for root) matters.
  EXPECT_EQ(::fcntl(handle, F_GETFL) & O_ACCMODE, O_RDONLY);
}

TEST_F(BinaryFile, HandlesZeroToFourAreNeverGivenOut) {
  write_file(folder_.file("x"), "x");
  // A plain open takes the lowest free descriptor; make sure one of 0-4 is
  // free for it to take.
  const int probe = ::open(folder_.file("x").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  // The probe is closed again before bin_open runs, so the low number it found is free at that
  // moment.
  const bool low_descriptor_free = probe <= 4;
  ::close(probe);
  // With no low number free, any open would give more than 4 and the test would prove nothing.
  if (!low_descriptor_free) GTEST_SKIP() << "descriptors 0-4 are all in use";
  EXPECT_GT(open(folder_.file("x")), 4);
}

TEST_F(BinaryFile, DosNamesAreResolved) {
  write_file(folder_.file("UUPCB.DBF"), "db");
  // Differs from the stored name in case and by two trailing blanks; both have to be overlooked
  // for the file to be found.
  const std::int16_t handle = open(folder_.path() + "/uupcb.dbf  ");
  ASSERT_NE(handle, -1);
  EXPECT_EQ(bin_length(handle), 2);
}

TEST_F(BinaryFile, LengthKeepsThePosition) {
  const std::string name = folder_.file("db");
  write_file(name, counting_bytes(30));
  const std::int16_t handle = open(name);
  ASSERT_NE(handle, -1);
  EXPECT_EQ(bin_length(handle), 30);
  std::string buffer(4, ' ');
  bin_read(handle, buffer);
  EXPECT_EQ(buffer, "ABCD");
  // Asked between two reads: had it moved the position, the next read would not give "EFGH".
  EXPECT_EQ(bin_length(handle), 30);
  bin_read(handle, buffer);
  EXPECT_EQ(buffer, "EFGH");
}

// Records read one after another come whole from the file, across the
// 64 KiB windows they are served from, with the length asked for between
// them; a FIFO, read without offsets, gives the same.
TEST_F(BinaryFile, RecordsReadInTurnAreTheFileSBytesInTurn) {
  // A first block of 450 bytes, 700 whole records and a last one of 100 bytes: 176,950 bytes,
  // which is more than two windows of 65,536.
  const std::string bytes = counting_bytes(450 + 252 * 700 + 100);
  for (const bool through_a_fifo : {false, true}) {
    SCOPED_TRACE(through_a_fifo ? "FIFO" : "regular file");
    const std::string name = folder_.file(through_a_fifo ? "fifo" : "db");
    pid_t writer = -1;
    int writer_ready[2] = {-1, -1};
    if (through_a_fifo) {
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
      ASSERT_EQ(::pipe(writer_ready), 0);
      writer = ::fork();
      if (writer == 0) {
        // The open waits for the reader; the reader waits for this word.
        const int out = ::open(name.c_str(), O_WRONLY);
        if (::write(writer_ready[1], "r", 1) != 1) ::_exit(1);
        // 4000 is no multiple of 252, so writes end inside records and the reader has to join the
        // pieces.
        for (std::size_t done = 0; out >= 0 && done < bytes.size();) {
          const ssize_t written = ::write(out, bytes.data() + done, std::min<std::size_t>(4000, bytes.size() - done));
          if (written <= 0) break;
          done += static_cast<std::size_t>(written);
        }
        ::_exit(0);
      }
    } else {
      write_file(name, bytes);
    }
    const std::int16_t handle = open(name);
    ASSERT_NE(handle, -1);
    if (through_a_fifo) {
      char ready = 0;
      // A read from a FIFO that no writer has open returns 0, just like the end of a file. The
      // byte comes after the writer's open has returned, so the reads below start with the writer
      // there.
      ASSERT_EQ(::read(writer_ready[0], &ready, 1), 1);
      ::close(writer_ready[0]);
      ::close(writer_ready[1]);
    }
    std::string block(450, ' ');
    bin_read(handle, block);
    EXPECT_EQ(block, bytes.substr(0, 450));
    std::size_t offset = 450;
    for (int record = 1; record <= 702; ++record) {
      // A FIFO has no length to ask for. On the regular file the question comes at every 97th
      // record, in the middle of reading, and must not disturb the records after it.
      if (!through_a_fifo && record % 97 == 0) {
        EXPECT_EQ(bin_length(handle), static_cast<std::int32_t>(bytes.size()));
      }
      // Filled with blanks anew each time, so that what a short read leaves alone is blanks and
      // not the previous record.
      block.assign(252, ' ');
      bin_read(handle, block);
      // Record 701 starts at 450 + 252 * 700 = 176,850, where 100 bytes are left, so 152 blanks
      // follow them. Record 702 starts past the end and stays all blanks.
      const std::string expected =
          offset >= bytes.size()
              ? std::string(252, ' ')
              : bytes.substr(offset, 252) + std::string(252 - std::min<std::size_t>(252, bytes.size() - offset), ' ');
      ASSERT_EQ(block, expected) << "record " << record;
      offset += 252;
    }
    // Closed before the wait: if an assertion-free mismatch left bytes unread, a writer blocked on
    // a full FIFO would otherwise never end.
    bin_close(handle);
    opened_.clear();
    if (writer > 0) ::waitpid(writer, nullptr, 0);
  }
}

// Blocks seen where they were read are the blocks read into one buffer in
// turn, a short last one keeping the previous block's tail, whether the
// block lies in the read-ahead window, runs past it or the file ends.
TEST_F(BinaryFile, SeenBlocksAreTheBlocksReadIntoOneBuffer) {
  const std::string name = folder_.file("db");
  // 76,150 bytes end in the second window and 131,089 in the third; 251 is one byte short of a
  // block, and 0 has nothing to read.
  for (const std::size_t size :
       {std::size_t{450 + 252 * 300 + 100}, std::size_t{65536 * 2 + 17}, std::size_t{251}, std::size_t{0}}) {
    write_file(name, counting_bytes(size));
    std::vector<std::string> read_in_turn;
    const std::int16_t reading = open(name);
    ASSERT_NE(reading, -1);
    std::string buffer(252, ' ');
    // Goes on until a read has met the end of the file. For 251 bytes that is two reads, a short
    // one and one at the end. The buffer is not refilled between them, so tails carry over.
    for (std::size_t block = 0; block * 252 <= size + 252; ++block) {
      bin_read(reading, buffer);
      read_in_turn.push_back(buffer);
    }
    bin_close(reading);
    opened_.clear();

    // Taken one or many at a time, the same blocks in the same order.
    for (const std::size_t most : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
      const std::int16_t running = open(name);
      ASSERT_NE(running, -1);
      seen_blocks run_blocks;
      // The same blanks as the reference buffer started with; they show wherever the first block
      // is short.
      run_blocks.buffer.assign(252, ' ');
      for (std::size_t block = 0; block < read_in_turn.size();) {
        // A run may hold fewer blocks than asked for, so the loop moves on by what came. The
        // minimum keeps it from asking past the blocks recorded above.
        const std::string_view run =
            bin_read_seen_run(running, run_blocks, std::min(most, read_in_turn.size() - block));
        // Has to stop the test: an empty run would not advance the block count, and the loop would
        // never end.
        ASSERT_FALSE(run.empty());
        ASSERT_EQ(run.size() % 252, 0u);
        ASSERT_LE(run.size() / 252, most);
        for (std::size_t at = 0; at < run.size(); at += 252, ++block) {
          ASSERT_EQ(run.substr(at, 252), read_in_turn[block]) << size << " bytes, block " << block << ", " << most;
        }
        // After a run, seen holds its last block, whose tail a short block coming next would keep.
        // block - 1 is valid because the run was not empty.
        ASSERT_EQ(run_blocks.seen, read_in_turn[block - 1]);
      }
      bin_close(running);
      opened_.clear();
    }
  }
}

TEST_F(BinaryFile, LengthOfAFailedOpenIsMinusOne) { EXPECT_EQ(bin_length(-1), -1); }

TEST_F(BinaryFile, ShortReadsKeepTheBufferTailAndTheEndKeepsItAll) {
  const std::string name = folder_.file("db");
  write_file(name, counting_bytes(100));
  const std::int16_t handle = open(name);
  ASSERT_NE(handle, -1);

  std::string buffer(252, '#');
  bin_read(handle, buffer);
  // 100 bytes come from the file, and the other 152 of the 252 keep their filler.
  EXPECT_EQ(buffer, counting_bytes(100) + std::string(152, '#'));

  std::string at_end(252, '*');
  bin_read(handle, at_end);
  EXPECT_EQ(at_end, std::string(252, '*'));

  // An empty buffer asks for no bytes and must stay empty.
  std::string empty;
  bin_read(handle, empty);
  EXPECT_EQ(empty, "");
}

TEST_F(BinaryFile, AFailingReadLeavesTheBufferUnchanged) {
  const std::string name = folder_.file("writeonly");
  write_file(name, "content");
  // Opened directly, as bin_open asks for reading. A read on a write-only descriptor fails by its
  // access mode, whatever the user's permissions are.
  const int descriptor = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  std::string buffer = "unchanged";
  bin_read(static_cast<std::int16_t>(descriptor), buffer);
  EXPECT_EQ(buffer, "unchanged");
  bin_read(-1, buffer);
  EXPECT_EQ(buffer, "unchanged");
  ::close(descriptor);
}

TEST_F(BinaryFile, ClosingLeavesTheStandardHandlesAlone) {
  // Compared with the state before, not with "open", because the test program may have been
  // started with some of these closed.
  bool open_before[5];
  for (int descriptor = 0; descriptor <= 4; ++descriptor) open_before[descriptor] = descriptor_is_open(descriptor);
  for (std::int16_t handle = 0; handle <= 4; ++handle) bin_close(handle);
  for (int descriptor = 0; descriptor <= 4; ++descriptor) {
    EXPECT_EQ(descriptor_is_open(descriptor), open_before[descriptor]) << descriptor;
  }
  bin_close(-1);  // refused by the system; nothing happens
}

TEST_F(BinaryFile, ClosingClosesTheFile) {
  const std::string name = folder_.file("db");
  write_file(name, "x");
  std::int16_t handle = -1;
  // Not opened through the fixture, so TearDown does not close the same number a second time.
  bin_open(name, handle);
  ASSERT_NE(handle, -1);
  ASSERT_TRUE(descriptor_is_open(handle));
  bin_close(handle);
  EXPECT_FALSE(descriptor_is_open(handle));
}

TEST(BinaryTrim, RemovesBlanksAndNulBytesAtBothEndsOnly) {
  using namespace std::string_literals;
  // The s suffix keeps the NULs: a plain literal would end at the first one when made a string.
  // Tabs, line ends and NULs between letters must survive the trim.
  const struct {
    std::string text, trimmed;
  } cases[] = {
      {"\0 a b \0"s, "a b"},
      {" \0 \0"s, ""},
      {"", ""},
      {"a\0\0b"s, "a\0\0b"s},
      {"\tname\r\n", "\tname\r\n"},
      {"BOOK TALK\0\0\0\0\0"s, "BOOK TALK"},
  };
  for (const auto& example : cases) {
    EXPECT_EQ(bin_trim(example.text), example.trimmed);
  }
}

}  // namespace
}  // namespace tervalis
