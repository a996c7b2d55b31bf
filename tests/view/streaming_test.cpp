// The viewer's forms read as a stream: the file taken in pieces of any
// size reads as the whole file does, the streamed output of the real
// binary equals the whole-file output (standard input) byte for byte, and
// memory stays bounded by a line, not by the file.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "view/conversion_fixture.h"
#include "view/display_check.h"
#include "view/display_file.h"
#include "view/output_forms.h"
#include "view/report_fixture.h"

namespace tervalis::view {
namespace {

using tervalis::testing::read_file;
using tervalis::testing::run_program;
using tervalis::testing::run_result;
using tervalis::testing::temporary_folder;
using tervalis::testing::write_file;

const std::string viewer = TERVALIS_VIEW_BINARY;

display_document parsed_in_pieces(const std::string& bytes, std::size_t piece) {
  display_document document;
  display_parser parser(collect_line, &document);
  for (std::size_t at = 0; at < bytes.size(); at += piece) parser.take(std::string_view(bytes).substr(at, piece));
  parser.finish();
  document.final_colours = parser.final_colours();
  return document;
}

void expect_same_reading(const display_document& whole, const display_document& pieces) {
  EXPECT_EQ(pieces.lines, whole.lines);
  EXPECT_EQ(pieces.line_end_colours, whole.line_end_colours);
  EXPECT_EQ(pieces.final_colours, whole.final_colours);
  EXPECT_EQ(pieces.last_line_ended, whole.last_line_ended);
}

TEST(DisplayParser, PiecesOfAnySizeReadAsTheWholeFile) {
  using namespace std::string_literals;
  const std::string files[] = {
      testing::conversion_fixture(),
      testing::small_report(),
      "",
      "@X1Ea\r\n@X00@X2Fb\r@XFFc\n\r\n@X4",
      "no line end@X0C",
      "@X1Ea\r\nb\x1a\r\nnot shown"s,
      "\r\r\n\n@@X1E@X@X0\r\n",
  };
  for (const std::string& file : files) {
    const display_document whole = parse_display_file(file);
    for (std::size_t piece = 1; piece <= 9; ++piece) {
      SCOPED_TRACE(::testing::PrintToString(file) + " in pieces of " + std::to_string(piece));
      expect_same_reading(whole, parsed_in_pieces(file, piece));
    }
  }
}

TEST(DisplayCheck, PiecesOfAnySizeFindWhatTheWholeFileDoes) {
  using namespace std::string_literals;
  std::string record(128, ' ');
  record.replace(0, 7, "SAUCE00");
  record[104] = 1;
  const std::string files[] = {
      testing::conversion_fixture(),
      "@Xa3x@X\n@X0C\xC3\xA9 @name@ " + std::string(90, 'w') + "\r\n@X00x\n",
      // One text: the b on its own, as \x1ab would be one hex escape.
      ("a\x1a"
       "b"),
      "a\x1a"s + "COMNT" + std::string(64, 'c') + record,
      "\r\n\x1a"s + record,
  };
  for (const std::string& file : files) {
    const std::vector<display_finding> whole = check_display_file(file);
    for (std::size_t piece = 1; piece <= 7; ++piece) {
      SCOPED_TRACE(::testing::PrintToString(file) + " in pieces of " + std::to_string(piece));
      display_check check;
      for (std::size_t at = 0; at < file.size(); at += piece) check.take(std::string_view(file).substr(at, piece));
      EXPECT_EQ(check.finish(file.size(), sauce_block_offset(file)), whole);
    }
  }
}

// A file longer than the viewer's pieces, codes and line ends across
// every boundary, and a SAUCE record at its end.
std::string long_display_file() {
  std::string file;
  for (int line = 0; file.size() < 300000; ++line) {
    file += "@X" + std::string(1, "0123456789ABCDEF"[line % 16]) + "E row " + std::to_string(line) + " \xC9\xCD@X0";
    file += line % 7 == 0 ? "\n" : "\r\n";
    if (line % 5 == 0) file += std::string(static_cast<std::size_t>(line % 97), '|') + "\r@@X\r\n";
  }
  std::string record(128, ' ');
  record.replace(0, 7, "SAUCE00");
  record[94] = 1;
  record[96] = 40;
  record[105] = 1;
  return file + '\x1A' + record;
}

TEST(StreamedOutput, EqualsTheWholeFileReadingForEveryForm) {
  temporary_folder folder;
  const std::string file = long_display_file();
  write_file(folder.file("r.pcb"), file);
  const std::vector<std::vector<std::string>> forms = {
      {"--to", "ansi"},
      {"--to", "utf8ansi"},
      {"--to", "pipe"},
      {"--to", "ctrla"},
      {"--to", "pcb"},
      {"--to", "text"},
      {"--to", "pcb", "--sauce", "--title", "T"},
      {"--text"},
      {"--html"},
      {"--color=always"},
      {"--color=never"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(::testing::PrintToString(form));
    std::vector<std::string> named = form;
    named.push_back("r.pcb");
    const run_result streamed = run_program(viewer, named, folder.path());
    std::vector<std::string> piped = form;
    piped.push_back("-");
    std::vector<std::string> through_shell = {"-c", "exec \"$0\" \"$@\" < r.pcb", viewer};
    through_shell.insert(through_shell.end(), piped.begin(), piped.end());
    const run_result from_input = run_program("/bin/sh", through_shell, folder.path());
    // --check lists findings (exit status 1); the rest succeed.
    EXPECT_EQ(streamed.exit_status, form[0] == "--check" ? 1 : 0) << streamed.errors;
    EXPECT_EQ(from_input.exit_status, streamed.exit_status) << from_input.errors;
    // The page's title names the file; standard input's is "Report".
    std::string expected = from_input.output;
    if (form[0] == "--html") {
      const std::string title = "<title>Report</title>";
      expected.replace(expected.find(title), title.size(), "<title>r.pcb</title>");
    }
    // The check's lines name the file.
    const std::string input_name = "(standard input):";
    for (std::size_t at = expected.find(input_name); at != std::string::npos; at = expected.find(input_name, at)) {
      expected.replace(at, input_name.size(), "r.pcb:");
    }
    EXPECT_TRUE(streamed.output == expected) << "the outputs differ";
    if (form[0] != "--check") {
      EXPECT_GT(streamed.output.size(), file.size() / 2);
    }
    // -o's file holds what standard output was given.
    if (!form[0].starts_with("--color")) {
      std::vector<std::string> to_file = form;
      to_file.insert(to_file.end(), {"-o", "out", "r.pcb"});
      const run_result written = run_program(viewer, to_file, folder.path());
      EXPECT_EQ(written.exit_status, 0) << written.errors;
      EXPECT_EQ(written.output, "");
      EXPECT_TRUE(read_file(folder.file("out")) == streamed.output) << "-o's file differs";
    }
  }
}

// The peak resident memory, in bytes, of the viewer converting `file` to
// text; its output goes nowhere, or to the file `output` by -o.
long peak_memory_of_conversion(const std::string& file, const std::string& output) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int nowhere = ::open("/dev/null", O_RDWR);
    ::dup2(nowhere, 1);
    ::dup2(nowhere, 2);
    if (output.empty()) {
      ::execl(viewer.c_str(), viewer.c_str(), "--to", "text", file.c_str(), static_cast<char*>(nullptr));
    } else {
      ::execl(viewer.c_str(), viewer.c_str(), "--to", "text", "-o", output.c_str(), file.c_str(),
              static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss * 1024L;
}

TEST(StreamedOutput, MemoryIsBoundedByALineNotByTheFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's runtime holds memory of its own; measured in the other builds";
#endif
  temporary_folder folder;
  const std::string report = testing::small_report();
  std::string large;
  while (large.size() < 40'000'000) large += report;
  write_file(folder.file("small.pcb"), report);
  write_file(folder.file("large.pcb"), large);
  // Standard output, and a file replaced or written in place (a second
  // hard link): pieces of the file and of the output, not the file.
  write_file(folder.file("linked"), "old\r\n");
  ASSERT_TRUE(::link(folder.file("linked").c_str(), folder.file("other name").c_str()) == 0);
  for (const std::string output : {"", "out", "linked"}) {
    SCOPED_TRACE("-o " + output);
    const long base = peak_memory_of_conversion(folder.file("small.pcb"), output.empty() ? "" : folder.file(output));
    const long with_file =
        peak_memory_of_conversion(folder.file("large.pcb"), output.empty() ? "" : folder.file(output));
    ASSERT_GT(base, 0);
    ASSERT_GT(with_file, 0);
    EXPECT_LE(with_file - base, 4'000'000) << "a 40 MB file took " << (with_file - base) << " bytes more";
  }
}

// A signal that ends the conversion midway leaves the old file and no new
// one beside it: what is written first goes to a file that a signal's
// ending, which runs no destructor, must remove itself.
TEST(StreamedOutput, ASignalMidwayLeavesTheOldFileAndNoNewOneBesideIt) {
  temporary_folder folder;
  const std::string report = testing::small_report();
  std::string large;
  while (large.size() < 60'000'000) large += report;
  write_file(folder.file("large.pcb"), large);
  write_file(folder.file("out.txt"), "old\r\n");
  // Ended as soon as its new file is there; "finished" when the whole
  // conversion won that race (on a fast enough machine), which tells nothing.
  const run_result run = run_program("/bin/sh",
                                     {"-c",
                                      "\"$0\" --to text -o out.txt large.pcb & pid=$!\n"
                                      "while [ ! -e out.txt.tmp$pid ] && kill -0 $pid 2>/dev/null; do :; done\n"
                                      "kill -TERM $pid\n"
                                      "wait $pid; echo \"status $?\"\n",
                                      viewer},
                                     folder.path());
  if (run.output == "status 0\n") GTEST_SKIP() << "the conversion ended before the signal came";
  EXPECT_EQ(run.output, "status 143\n") << run.errors;
  const std::string left_in_target = read_file(folder.file("out.txt"));
  EXPECT_TRUE(left_in_target == "old\r\n") << "the target holds " << left_in_target.size() << " bytes";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"large.pcb", "out.txt"}));
}

}  // namespace
}  // namespace tervalis::view
