// Where tervalis-view -o and --png write: links followed to the file they
// name and kept, devices and FIFOs written in place, hard links all seeing
// the new text, sockets and folders refused; the real binary on real files.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "view/png_picture.h"

namespace tervalis::view {
namespace {

using tervalis::testing::read_file;
using tervalis::testing::run_program;
using tervalis::testing::run_result;
using tervalis::testing::started_program;
using tervalis::testing::temporary_folder;
using tervalis::testing::write_file;

// Shared by the tests below, which pass it to run_program or hand it to a shell as an argument.
const std::string viewer = started_program(TERVALIS_VIEW_BINARY);
// The report is "@X0Ca\r\n": the colour code "@X0C" yields no text, so the letter and its line end
// are what remains.
const std::string converted = "a\r\n";  // --to text of the report below

// Uses lstat, so a symbolic link is described itself and not the file it names. If the call fails,
// the test is marked failed but goes on with a zeroed status, whose mode matches none of the
// S_IS... checks.
struct stat status_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// The error_code overload does not throw: for a name that is missing or not a link it gives an
// empty path, so the caller's comparison fails with a readable message.
std::string link_text(const std::string& path) {
  std::error_code failure;
  return std::filesystem::read_symlink(path, failure).string();
}

// A directory is read in no particular order, so the names are sorted and callers must write their
// expected lists in sorted order. Subfolders are named but not entered.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// One run of the viewer on a small report: set_up prepares the folder once r.pcb is in it, and
// check looks at the folder after the viewer has ended. Both get the folder's path.
struct target_case {
  const char* what;
  const char* output;                              // the -o name, relative to the folder
  std::function<bool(const std::string&)> set_up;  // false: skip (not root)
  int exit_status;
  const char* message;  // standard error
  std::function<void(const std::string&)> check;
};

TEST(ViewerOutputTarget, FollowsLinksAndWritesDevicesInPlace) {
  const target_case cases[] = {
      {"a link is followed and kept", "out",
       [](const std::string& at) {
         write_file(at + "/target.pcb", "old\r\n");
         return ::symlink("target.pcb", (at + "/out").c_str()) == 0;
       },
       0, "",
       [](const std::string& at) {
         EXPECT_EQ(link_text(at + "/out"), "target.pcb");
         EXPECT_EQ(read_file(at + "/target.pcb"), converted);
         // The exact listing also shows that no working file was left beside the link or its
         // target.
         EXPECT_EQ(names_in(at), (std::vector<std::string>{"out", "r.pcb", "target.pcb"}));
       }},
      {"a chain, each link relative to its own folder", "out",
       [](const std::string& at) {
         std::filesystem::create_directories(at + "/pub/files");
         write_file(at + "/pub/files/t.pcb", "old\r\n");
         // The second link lies in pub, so "files/t.pcb" means pub/files/t.pcb. Taken from the
         // viewer's working folder it would name files/t.pcb, which does not exist.
         return ::symlink("pub/next", (at + "/out").c_str()) == 0 &&
                ::symlink("files/t.pcb", (at + "/pub/next").c_str()) == 0;
       },
       0, "",
       [](const std::string& at) {
         EXPECT_EQ(link_text(at + "/out"), "pub/next");
         EXPECT_EQ(link_text(at + "/pub/next"), "files/t.pcb");
         EXPECT_EQ(read_file(at + "/pub/files/t.pcb"), converted);
         EXPECT_EQ(names_in(at + "/pub/files"), (std::vector<std::string>{"t.pcb"}));
       }},
      {"a dangling link creates its target", "out",
       [](const std::string& at) { return ::symlink((at + "/made.pcb").c_str(), (at + "/out").c_str()) == 0; }, 0, "",
       [](const std::string& at) {
         // This link holds an absolute path, unlike the two cases before. The link must survive
         // while the file it names comes into being.
         EXPECT_TRUE(S_ISLNK(status_of(at + "/out").st_mode));
         EXPECT_EQ(read_file(at + "/made.pcb"), converted);
       }},
      {"a link loop", "out",
       [](const std::string& at) {
         // Each link names the other, so following them never reaches a file and the expected
         // message is the system's text for ELOOP.
         return ::symlink("back", (at + "/out").c_str()) == 0 && ::symlink("out", (at + "/back").c_str()) == 0;
       },
       1, "tervalis-view: cannot write out: Too many levels of symbolic links\n",
       [](const std::string& at) {
         EXPECT_EQ(names_in(at), (std::vector<std::string>{"back", "out", "r.pcb"}));
       }},
      {"hard links all see the new text", "out",
       [](const std::string& at) {
         // The old text is longer than the three new bytes, so writing over it without cutting the
         // file short would leave a visible tail.
         write_file(at + "/out", "the old text, longer than the new\r\n");
         return ::link((at + "/out").c_str(), (at + "/other").c_str()) == 0;
       },
       0, "",
       [](const std::string& at) {
         EXPECT_EQ(read_file(at + "/other"), converted);
         // Equal inodes show that the two names are still one file. Renaming a new file over "out"
         // would split them and leave the old text under "other".
         EXPECT_EQ(status_of(at + "/out").st_ino, status_of(at + "/other").st_ino);
         EXPECT_EQ(names_in(at), (std::vector<std::string>{"other", "out", "r.pcb"}));
       }},
      {"mode and owner kept", "out",
       [](const std::string& at) {
         write_file(at + "/out", "old\r\n");
         // An uncommon mode: a file newly created under a usual umask would not come out as 0604,
         // so a lost mode shows.
         if (::chmod((at + "/out").c_str(), 0604) != 0) return false;
         // Giving a file to foreign ids takes root. For other users the chown is left out and the
         // case still runs for the mode alone.
         return ::geteuid() != 0 || ::chown((at + "/out").c_str(), 4321, 4322) == 0;
       },
       0, "",
       [](const std::string& at) {
         const struct stat status = status_of(at + "/out");
         // The mask drops the file type bits, leaving the permissions with set-id and sticky bits.
         EXPECT_EQ(status.st_mode & 07777, 0604U);
         if (::geteuid() == 0) {
           EXPECT_EQ(status.st_uid, 4321U);
           EXPECT_EQ(status.st_gid, 4322U);
         }
         EXPECT_EQ(read_file(at + "/out"), converted);
       }},
      {"a character device is written, not replaced", "null",
       [](const std::string& at) { return ::mknod((at + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, 0, "",
       [](const std::string& at) {
         // The null device keeps nothing that could be read back, so the test is that the name
         // still stands for a character device.
         EXPECT_TRUE(S_ISCHR(status_of(at + "/null").st_mode));
         EXPECT_EQ(names_in(at), (std::vector<std::string>{"null", "r.pcb"}));
       }},
      {"a full device's failure is told", "full",
       [](const std::string& at) { return ::mknod((at + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; }, 1,
       "tervalis-view: cannot write full: No space left on device\n",
       [](const std::string& at) { EXPECT_TRUE(S_ISCHR(status_of(at + "/full").st_mode)); }},
      {"a socket is refused", "sock",
       [](const std::string& at) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = at + "/sock";
         // sun_path is a short fixed array, and the copy below needs room for the closing null
         // byte too. A temporary folder with a long path makes the case skip.
         if (path.size() >= sizeof address.sun_path) return false;
         std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
         const int bound = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         const bool made = bound >= 0 && ::bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         // Binding created the name in the folder, and closing the descriptor does not remove it,
         // so the viewer finds a socket with nobody listening.
         if (bound >= 0) ::close(bound);
         return made;
       },
       1, "tervalis-view: cannot write sock: it is a socket\n",
       [](const std::string& at) { EXPECT_TRUE(S_ISSOCK(status_of(at + "/sock").st_mode)); }},
      {"a folder is refused", "folder",
       [](const std::string& at) { return std::filesystem::create_directory(at + "/folder"); }, 1,
       "tervalis-view: cannot write folder: it is a directory\n",
       [](const std::string& at) {
         EXPECT_EQ(names_in(at), (std::vector<std::string>{"folder", "r.pcb"}));
       }},
  };
  for (const target_case& example : cases) {
    SCOPED_TRACE(example.what);
    temporary_folder folder;
    write_file(folder.file("r.pcb"), "@X0Ca\r\n");
    if (!example.set_up(folder.path())) {
      std::printf("skipped \"%s\": %s\n", example.what, std::strerror(errno));
      // Moves on to the next case, where GTEST_SKIP would end the whole test. Making device nodes
      // usually takes root, so those cases are the likely ones to be passed over.
      continue;
    }
    const run_result run = run_program(viewer, {"--to", "text", "-o", example.output, "r.pcb"}, folder.path());
    EXPECT_EQ(run.exit_status, example.exit_status);
    EXPECT_EQ(run.errors, example.message);
    example.check(folder.path());
  }
}

// A FIFO keeps its reader: the text goes down it, and the name stays a FIFO.
TEST(ViewerOutputTarget, WritesIntoAFifo) {
  temporary_folder folder;
  write_file(folder.file("r.pcb"), "@X0Ca\r\n");
  ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
  // Opened before the viewer runs, so that its open finds a reader; the
  // few bytes fit the pipe's buffer.
  const int reader = ::open(folder.file("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // With O_NONBLOCK, opening a FIFO for reading returns at once though no writer exists yet.
  ASSERT_GE(reader, 0);
  const run_result run = run_program(viewer, {"--to", "text", "-o", "pipe", "r.pcb"}, folder.path());
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  char got[64];
  const ssize_t length = ::read(reader, got, sizeof got);
  ::close(reader);
  // A failed read returns -1, which cast to size_t would be a huge length. Clamped to 0 it gives
  // an empty string, and the comparison fails plainly.
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(std::max<ssize_t>(length, 0))), converted);
  EXPECT_TRUE(S_ISFIFO(status_of(folder.file("pipe")).st_mode));
}

// A report whose conversion is written in several pieces, and runs ahead
// of its reading (a box-drawing byte is three in UTF-8).
std::string long_report() {
  std::string report;
  for (int line = 0; report.size() < 500'000; ++line) {
    report += "@X" + std::string(1, "0123456789ABCDEF"[line % 16]) + "F\xC9\xCD\xCD line " + std::to_string(line) +
              " \xCD\xCD\xBB\r\n";
  }
  return report;
}

// An output of many pieces reaches its target whole, also when the target
// is the file being read (under any of its names), which is replaced or
// rewritten only after it has been read.
TEST(ViewerOutputTarget, OutputInPiecesIsWholeWhereverItGoes) {
  struct large_case {
    const char* what;
    const char* output;
    std::function<bool(const std::string&)> set_up;
    std::vector<std::string> names_seeing_it;  // the names that hold the conversion afterwards
    // When false, the inode is simply not checked. It is true where the input has a second hard
    // link, which sees the new text only if the file itself is rewritten.
    bool same_file_kept;                       // the input's inode still there, under the output's name
  };
  const std::vector<large_case> cases = {
      {"a new file", "out", [](const std::string&) { return true; }, {"out"}, false},
      {"a hard-linked file longer than the new text",
       "out",
       [](const std::string& at) {
         // Filler that the report does not contain, so whatever is left of the old file spoils the
         // comparison.
         write_file(at + "/out", std::string(2'000'000, 'x'));
         return ::link((at + "/out").c_str(), (at + "/other").c_str()) == 0;
       },
       {"out", "other"},
       false},
      {"the file being read", "r.pcb", [](const std::string&) { return true; }, {"r.pcb"}, false},
      {"the file being read, which has another hard link",
       "r.pcb",
       [](const std::string& at) { return ::link((at + "/r.pcb").c_str(), (at + "/other").c_str()) == 0; },
       {"r.pcb", "other"},
       true},
      {"another hard link of the file being read",
       "other",
       [](const std::string& at) { return ::link((at + "/r.pcb").c_str(), (at + "/other").c_str()) == 0; },
       {"r.pcb", "other"},
       true},
      {"a symbolic link to the file being read",
       "shown",
       [](const std::string& at) { return ::symlink("r.pcb", (at + "/shown").c_str()) == 0; },
       {"r.pcb", "shown"},
       false},
  };
  const std::string report = long_report();
  temporary_folder reference;
  write_file(reference.file("r.pcb"), report);
  // Standard output, taken in a folder of its own, gives the text that every -o case must
  // reproduce.
  const run_result expected = run_program(viewer, {"--to", "utf8ansi", "r.pcb"}, reference.path());
  ASSERT_EQ(expected.exit_status, 0);
  // Guards the cases that write onto their own input: the output has to outgrow the report, or
  // writing could not overtake reading.
  ASSERT_GT(expected.output.size(), report.size());
  for (const large_case& example : cases) {
    SCOPED_TRACE(example.what);
    temporary_folder folder;
    write_file(folder.file("r.pcb"), report);
    // These links need no special rights, so a failed set-up fails the test here instead of
    // skipping the case.
    ASSERT_TRUE(example.set_up(folder.path())) << std::strerror(errno);
    const ino_t input_inode = status_of(folder.file("r.pcb")).st_ino;
    // A file rewritten while it is read would grow without end: the limit
    // on a file's size (in blocks of 512 bytes or more) stops it.
    const run_result run = run_program(
        "/bin/sh",
        {"-c", "ulimit -f 20000 && exec \"$0\" \"$@\"", viewer, "--to", "utf8ansi", "-o", example.output, "r.pcb"},
        folder.path());
    // The limit comes to at least 20000 * 512 = 10,240,000 bytes, well above the 2,000,000 of the
    // filler file, so it does not get in the way of an ordinary run.
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors, "");
    for (const std::string& name : example.names_seeing_it) {
      // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of more than half
      // a million bytes.
      EXPECT_TRUE(read_file(folder.file(name)) == expected.output) << name << " does not hold the conversion";
    }
    if (example.same_file_kept) {
      EXPECT_EQ(status_of(folder.file("r.pcb")).st_ino, input_inode);
    }
    std::vector<std::string> names = example.names_seeing_it;
    names.emplace_back("r.pcb");
    std::sort(names.begin(), names.end());
    // unique drops only neighbouring duplicates, hence the sort before it. For {"r.pcb", "other"}
    // the added r.pcb is a repeat, and the list ends as {"other", "r.pcb"}.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(names_in(folder.path()), names) << "a file was left beside the output";
  }
}

// A FIFO's reader takes an output larger than the pipe holds as it comes.
TEST(ViewerOutputTarget, WritesALongOutputIntoAFifo) {
  temporary_folder folder;
  write_file(folder.file("r.pcb"), long_report());
  const run_result expected = run_program(viewer, {"--to", "text", "r.pcb"}, folder.path());
  ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
  const run_result run =
      run_program("/bin/sh", {"-c", "exec \"$0\" --to text -o pipe r.pcb & exec cat pipe", viewer}, folder.path());
  // The shell becomes cat, so this is cat's status, not that of the viewer in the background. A
  // viewer that stopped early shows in the comparison of the text below.
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_TRUE(run.output == expected.output) << "the FIFO's reader got " << run.output.size() << " bytes";
  EXPECT_TRUE(S_ISFIFO(status_of(folder.file("pipe")).st_mode));
}

// --png goes the same way: through a link, to the file it names.
TEST(ViewerOutputTarget, PngPictureFollowsALink) {
  if (!png_pictures_built_in()) GTEST_SKIP() << "tervalis-view was built without libansilove (no --png)";
  temporary_folder folder;
  write_file(folder.file("r.pcb"), "@X0Ca\r\n");
  // shown.png does not exist yet, so the viewer has to create it through the dangling link.
  ASSERT_EQ(::symlink("shown.png", folder.file("picture.png").c_str()), 0);
  const run_result run = run_program(viewer, {"--png", "picture.png", "r.pcb"}, folder.path());
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(link_text(folder.file("picture.png")), "shown.png");
  // A PNG file opens with the byte 0x89 followed by the letters "PNG", so the check starts at the
  // second byte.
  EXPECT_EQ(read_file(folder.file("shown.png")).substr(1, 3), "PNG");
}

}  // namespace
}  // namespace tervalis::view
