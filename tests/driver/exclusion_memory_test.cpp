// The memory a long exclusion list takes in a whole run of the real
// program: at most about twice the file's size.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "report/section_test_support.h"

namespace tervalis {
namespace {

using testing::line;
using testing::lines;
using testing::post_log_header;
using testing::post_log_line;
using testing::temporary_folder;
using testing::write_file;

// The peak resident memory, in bytes, of the program run on the
// configuration in `folder`; standard output and error go nowhere.
long peak_memory_of_run(const temporary_folder& folder) {
  const std::string program = testing::tervalis_binary();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.path().c_str()) != 0) ::_exit(127);
    const int nowhere = ::open("/dev/null", O_RDWR);
    ::dup2(nowhere, 0);
    ::dup2(nowhere, 1);
    ::dup2(nowhere, 2);
    ::execl(program.c_str(), program.c_str(), "RUN.CFG", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss * 1024L;
}

// A run whose posting statistics test one candidate against an exclusion
// file of `names` names (22 bytes and CR LF each).
void write_run(const temporary_folder& folder, int names) {
  write_file(folder.file("RUN.CFG"),
             lines({"NET", "UUPCB.DBF", "LEAVE.OUT", "0", "BBS", "", "REPORT.PCB", "N", "POSTLOG"}));
  write_file(folder.file("NET"), "");
  write_file(folder.file("POSTLOG"), post_log_header() + line(post_log_line("101", "BOOKS", "rec.arts.books", "3")));
  std::string list;
  list.reserve(static_cast<std::size_t>(names) * 24);
  for (int number = 0; number < names; ++number) {
    std::string name = std::to_string(1000000 + number);
    list += line("ALT.BENCH.GROUP." + name.substr(1));
  }
  write_file(folder.file("LEAVE.OUT"), list);
}

TEST(ExclusionMemory, ALongListTakesAtMostAboutTwiceItsFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer holds freed memory back; measured in the other builds";
#endif
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer counts its shadow memory in the process size; measured in the other builds";
#endif
  temporary_folder small;
  write_run(small, 1);
  temporary_folder large;
  constexpr int names = 400000;
  write_run(large, names);
  const long file_size = static_cast<long>(names) * 24;

  const long base = peak_memory_of_run(small);
  const long with_list = peak_memory_of_run(large);
  ASSERT_GT(base, 0);
  ASSERT_GT(with_list, 0);
  EXPECT_LE(with_list - base, 2 * file_size)
      << "the list took " << (with_list - base) << " bytes for a file of " << file_size;
}

}  // namespace
}  // namespace tervalis
