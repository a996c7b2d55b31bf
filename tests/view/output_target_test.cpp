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

const std::string viewer = started_program(TERVALIS_VIEW_BINARY);
const std::string converted = "a\r\n";  // --to text of the report below

struct stat status_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

std::string link_text(const std::string& path) {
  std::error_code failure;
  return std::filesystem::read_symlink(path, failure).string();
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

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
         EXPECT_EQ(names_in(at), (std::vector<std::string>{"out", "r.pcb", "target.pcb"}));
       }},
      {"a chain, each link relative to its own folder", "out",
       [](const std::string& at) {
         std::filesystem::create_directories(at + "/pub/files");
         write_file(at + "/pub/files/t.pcb", "old\r\n");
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
         EXPECT_TRUE(S_ISLNK(status_of(at + "/out").st_mode));
         EXPECT_EQ(read_file(at + "/made.pcb"), converted);
       }},
      {"a link loop", "out",
       [](const std::string& at) {
         return ::symlink("back", (at + "/out").c_str()) == 0 && ::symlink("out", (at + "/back").c_str()) == 0;
       },
       1, "tervalis-view: cannot write out: Too many levels of symbolic links\n",
       [](const std::string& at) {
         EXPECT_EQ(names_in(at), (std::vector<std::string>{"back", "out", "r.pcb"}));
       }},
      {"hard links all see the new text", "out",
       [](const std::string& at) {
         write_file(at + "/out", "the old text, longer than the new\r\n");
         return ::link((at + "/out").c_str(), (at + "/other").c_str()) == 0;
       },
       0, "",
       [](const std::string& at) {
         EXPECT_EQ(read_file(at + "/other"), converted);
         EXPECT_EQ(status_of(at + "/out").st_ino, status_of(at + "/other").st_ino);
         EXPECT_EQ(names_in(at), (std::vector<std::string>{"other", "out", "r.pcb"}));
       }},
      {"mode and owner kept", "out",
       [](const std::string& at) {
         write_file(at + "/out", "old\r\n");
         if (::chmod((at + "/out").c_str(), 0604) != 0) return false;
         return ::geteuid() != 0 || ::chown((at + "/out").c_str(), 4321, 4322) == 0;
       },
       0, "",
       [](const std::string& at) {
         const struct stat status = status_of(at + "/out");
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
         if (path.size() >= sizeof address.sun_path) return false;
         std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
         const int bound = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         const bool made = bound >= 0 && ::bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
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
  ASSERT_GE(reader, 0);
  const run_result run = run_program(viewer, {"--to", "text", "-o", "pipe", "r.pcb"}, folder.path());
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  char got[64];
  const ssize_t length = ::read(reader, got, sizeof got);
  ::close(reader);
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(std::max<ssize_t>(length, 0))), converted);
  EXPECT_TRUE(S_ISFIFO(status_of(folder.file("pipe")).st_mode));
}

// --png goes the same way: through a link, to the file it names.
TEST(ViewerOutputTarget, PngPictureFollowsALink) {
  if (!png_pictures_built_in()) GTEST_SKIP() << "tervalis-view was built without libansilove (no --png)";
  temporary_folder folder;
  write_file(folder.file("r.pcb"), "@X0Ca\r\n");
  ASSERT_EQ(::symlink("shown.png", folder.file("picture.png").c_str()), 0);
  const run_result run = run_program(viewer, {"--png", "picture.png", "r.pcb"}, folder.path());
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(link_text(folder.file("picture.png")), "shown.png");
  EXPECT_EQ(read_file(folder.file("shown.png")).substr(1, 3), "PNG");
}

}  // namespace
}  // namespace tervalis::view
