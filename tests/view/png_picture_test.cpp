// tervalis-view --png: the bundled example's report against the reference
// picture (reviewed by eye once), and the cells, colours and sizes of small
// files, read back pixel by pixel with libpng.
//
// The reference tests/view/golden/example-report.png was made with the
// commands of the README, in a copy of examples/:
//   faketime -f '1994-07-12 06:00:00' tervalis tervalis.cfg
//   tervalis-view --png example-report.png Tervalis.PCB
// Only decoded pixels are compared, so another zlib or libgd writing other
// bytes for the same picture does not fail the test.
#include "view/png_picture.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef TERVALIS_TESTS_HAVE_LIBPNG
#include <png.h>
#endif

#include "support/golden_files.h"
#include "support/test_support.h"
#include "view/display_file.h"
#include "view/sauce_record.h"

namespace tervalis::view {
namespace {

using tervalis::testing::read_file;
using tervalis::testing::run_program;
using tervalis::testing::run_result;
using tervalis::testing::started_program;
using tervalis::testing::temporary_folder;
using tervalis::testing::write_file;

const std::string viewer = started_program(TERVALIS_VIEW_BINARY);
// The moment of the README's picture of the example.
constexpr const char* example_time = "1994-07-12 06:00:00";

constexpr int picture_width = report_columns * picture_cell_width;

// Why the pixel tests cannot run in this build, or "" when they can.
std::string missing_for_pictures() {
  if (!png_pictures_built_in()) return "tervalis-view was built without libansilove (no --png)";
#ifndef TERVALIS_TESTS_HAVE_LIBPNG
  return "libpng was not found, so pictures cannot be decoded";
#else
  return "";
#endif
}

#define SKIP_WITHOUT_PICTURES()                                               \
  if (const std::string missing = missing_for_pictures(); !missing.empty()) { \
    GTEST_SKIP() << missing;                                                  \
  }

struct decoded_picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, row after row
  std::string problem;            // why the file could not be decoded

  // The pixel as "#RRGGBB".
  std::string at(int x, int y) const {
    const std::size_t offset =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb[offset], rgb[offset + 1], rgb[offset + 2]);
    return text;
  }
  // The pixel at the top left of a text cell.
  std::string cell_corner(int row, int column) const {
    return at(column * picture_cell_width, row * picture_cell_height);
  }
};

// The pixels of a PNG file's bytes; `name` tells in a problem what they are.
decoded_picture decode_png(const std::string& bytes, const std::string& name) {
  decoded_picture picture;
#ifdef TERVALIS_TESTS_HAVE_LIBPNG
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    picture.problem = name + ": " + image.message;
    return picture;
  }
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
    picture.problem = name + ": " + image.message;
    picture.rgb.clear();
    return picture;
  }
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
#else
  (void)bytes;
  picture.problem = "no libpng to decode " + name;
#endif
  return picture;
}

decoded_picture picture_of(const std::string& file_bytes, bool ice) {
  return decode_png(png_picture(parse_display_file(file_bytes), ice), "the picture");
}

TEST(PngPicture, ExampleReportMatchesTheReviewedPicture) {
  SKIP_WITHOUT_PICTURES();
  if (!std::filesystem::exists(tervalis::testing::frozen_clock_command(example_time).front())) {
    GTEST_SKIP() << "needs faketime";
  }
  temporary_folder folder;
  const std::string examples = tervalis::testing::source_directory() + "/examples/";
  for (const char* name : {"tervalis.cfg", "NET", "UUPCB.DBF", "LEAVE.OUT", "POSTLOG"}) {
    std::filesystem::copy_file(examples + name, folder.file(name));
  }
  const run_result run = tervalis::testing::run_with_frozen_clock(example_time, tervalis::testing::tervalis_binary(),
                                                                  {"tervalis.cfg"}, folder.path());
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  const run_result drawn = run_program(viewer, {"--png", "report.png", "Tervalis.PCB"}, folder.path());
  ASSERT_EQ(drawn.exit_status, 0) << drawn.errors;
  EXPECT_EQ(drawn.output, "");

  const std::string reference_file = tervalis::testing::source_directory() + "/tests/view/golden/example-report.png";
  const decoded_picture actual = decode_png(read_file(folder.file("report.png")), "report.png");
  const decoded_picture reference = decode_png(read_file(reference_file), reference_file);
  ASSERT_EQ(actual.problem, "");
  ASSERT_EQ(reference.problem, "");
  // The rows the report has, each cell 9x16.
  const int rows = actual.height / picture_cell_height;
  EXPECT_EQ(actual.width, picture_width);
  EXPECT_EQ(actual.height % picture_cell_height, 0);
  EXPECT_EQ(rows, 69);
  long different = 0;
  std::size_t first = 0;
  const bool same_size = actual.width == reference.width && actual.height == reference.height;
  if (same_size) {
    for (std::size_t pixel = 0; pixel * 3 < actual.rgb.size(); ++pixel) {
      if (std::equal(&actual.rgb[pixel * 3], &actual.rgb[pixel * 3 + 3], &reference.rgb[pixel * 3])) continue;
      if (different++ == 0) first = pixel;
    }
  }
  const bool same = same_size && different == 0;
  if (!same && tervalis::testing::updating_golden_files()) {
    // Only when the pixels differ: another zlib's bytes for the same picture
    // are no change.
    write_file(reference_file, read_file(folder.file("report.png")));
    return;
  }
  if (!same) {
    // Kept beside the test program for a look.
    std::filesystem::copy_file(folder.file("report.png"), "example-report.actual.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
  EXPECT_TRUE(same) << actual.width << "x" << actual.height << " against the reference's " << reference.width << "x"
                    << reference.height << "; " << different << " pixels differ, the first in row "
                    << first / picture_width / picture_cell_height << " column "
                    << first % picture_width / picture_cell_width
                    << ". The picture drawn is example-report.actual.png in the test's folder: review it by eye "
                       "before it replaces tests/view/golden/example-report.png.";
}

struct colour_case {
  const char* code;
  bool ice;
  const char* foreground;
  const char* background;
};

TEST(PngPicture, Backgrounds8To15ShowTheTextPhaseOfTheBlinkUnlessIce) {
  SKIP_WITHOUT_PICTURES();
  const colour_case cases[] = {
      {"@X1E", false, "#FFFF55", "#0000AA"},
      {"@X1E", true, "#FFFF55", "#0000AA"},
      {"@X70", false, "#000000", "#AAAAAA"},
      // Background 8 is the edge a "greater than 8" test misses.
      {"@X8F", false, "#FFFFFF", "#000000"},
      {"@X8F", true, "#FFFFFF", "#555555"},
      {"@XCE", false, "#FFFF55", "#AA0000"},
      {"@XCE", true, "#FFFF55", "#FF5555"},
      {"@XF6", false, "#AA5500", "#AAAAAA"},
      {"@XF6", true, "#AA5500", "#FFFFFF"},
  };
  for (const colour_case& example : cases) {
    SCOPED_TRACE(std::string(example.code) + (example.ice ? " ice" : ""));
    // A full block shows the foreground alone, a blank the background.
    const decoded_picture picture = picture_of(std::string(example.code) + "\xDB \r\n", example.ice);
    ASSERT_EQ(picture.problem, "");
    EXPECT_EQ(picture.cell_corner(0, 0), example.foreground);
    EXPECT_EQ(picture.at(picture_cell_width - 1, picture_cell_height - 1), example.foreground);
    EXPECT_EQ(picture.cell_corner(0, 1), example.background);
    // The rest of the row: light grey on black.
    EXPECT_EQ(picture.cell_corner(0, 2), "#000000");
  }
}

TEST(PngPicture, OneRowOfCellsForEachScreenRow) {
  SKIP_WITHOUT_PICTURES();
  struct size_case {
    const char* name;
    std::string bytes;
    int columns;
    int rows;
  };
  sauce_record forty_columns;
  forty_columns.width = 40;
  std::string narrow_file = std::string(41, 'x') + "\r\n";
  append_sauce_record(narrow_file, forty_columns);
  sauce_record two_hundred_columns;
  two_hundred_columns.width = 200;
  std::string wide_file = std::string(100, 'x') + "\r\n" + std::string(30, 'y') + "\r\n";
  append_sauce_record(wide_file, two_hundred_columns);
  std::string short_lines_file = std::string(30, 'y') + "\r\n";
  append_sauce_record(short_lines_file, two_hundred_columns);
  const size_case cases[] = {
      {"empty file", "", 80, 1},
      {"one empty line", "\r\n", 80, 1},
      {"80 columns", std::string(80, 'x') + "\r\n", 80, 1},
      {"81 columns wrap", std::string(81, 'x') + "\r\n", 80, 2},
      {"three lines, no last line end", "a\r\n\r\nb", 80, 3},
      {"40 columns by its SAUCE record", narrow_file, 40, 2},
      {"a wider SAUCE width no wider than the longest line", wide_file, 100, 2},
      {"a wider SAUCE width over short lines", short_lines_file, 80, 1},
  };
  for (const size_case& example : cases) {
    SCOPED_TRACE(example.name);
    const decoded_picture picture = picture_of(example.bytes, false);
    ASSERT_EQ(picture.problem, "");
    EXPECT_EQ(picture.width, example.columns * picture_cell_width);
    EXPECT_EQ(picture.height, example.rows * picture_cell_height);
  }
  // A wrapped line keeps its colours on the next row.
  const decoded_picture wrapped = picture_of("@X1F" + std::string(80, ' ') + "@X4F \r\n", false);
  EXPECT_EQ(wrapped.cell_corner(0, 79), "#0000AA");
  EXPECT_EQ(wrapped.cell_corner(1, 0), "#AA0000");
  EXPECT_EQ(wrapped.cell_corner(1, 1), "#000000");
}

TEST(PngPicture, LineDrawingCharactersFillTheNinthPixelColumn) {
  SKIP_WITHOUT_PICTURES();
  // A double horizontal line (CD) and a full block (DB), both in C0-DF,
  // reach into the ninth column; a shade (B1) leaves it black.
  const decoded_picture picture = picture_of("@X0F\xCD\xCD\r\n\xDB\xDB\r\n\xB1\xB1\r\n", false);
  ASSERT_EQ(picture.problem, "");
  const int ninth = picture_cell_width - 1;
  bool joined = false;
  for (int y = 0; y < picture_cell_height; ++y) joined = joined || picture.at(ninth, y) == "#FFFFFF";
  EXPECT_TRUE(joined);
  EXPECT_EQ(picture.at(ninth, picture_cell_height + 8), "#FFFFFF");
  for (int y = 2 * picture_cell_height; y < 3 * picture_cell_height; ++y) {
    EXPECT_EQ(picture.at(ninth, y), "#000000") << "pixel row " << y;
  }
}

// Sizes a PNG file cannot hold, or that would take more memory than the
// drawing is allowed, are refused from the file's size in cells, before
// anything is allocated for them.
TEST(PngPicture, RefusesPicturesTooLargeBeforeDrawingThem) {
  const struct {
    const char* what;
    picture_size size;
    std::string refusal;
  } cases[] = {
      {"as high as a PNG file, narrow", {10, tallest_picture_rows}, ""},
      {"higher than a PNG file",
       {10, tallest_picture_rows + 1},
       "62501 rows are more than 62500 (a PNG file is at most 1000000 pixels high)"},
      {"wider than the library draws", {widest_picture_columns + 1, 1}, "32768 columns are more than 32767"},
      {"more pixels than allowed", {80, 30000}, "720x480000 pixels are more than 300 million"},
      {"allowed", {80, 20000}, ""},
  };
  for (const auto& example : cases) {
    EXPECT_EQ(picture_refusal(example.size), example.refusal) << example.what;
  }

  if (!png_pictures_built_in()) GTEST_SKIP() << "tervalis-view was built without libansilove (no --png)";
  // A large newsgroup directory, and a small file whose SAUCE record claims
  // 32767 columns: both refused at once, whatever memory they would take.
  std::string tall;
  for (int row = 0; row < 70000; ++row) tall += "@X0Erow\r\n";
  std::string claimed;
  for (int row = 0; row < 60000; ++row) claimed += "ab\r\n";
  sauce_record bomb;
  bomb.width = widest_picture_columns;
  bomb.lines = 60000;
  append_sauce_record(claimed, bomb);
  const struct {
    const char* what;
    const std::string& file;
    const char* message;
  } files[] = {
      {"70,000 rows", tall,
       "tervalis-view: cannot draw the picture: 70000 rows are more than 62500 (a PNG file is at most 1000000 pixels "
       "high)\n"},
      {"the SAUCE claim", claimed,
       "tervalis-view: cannot draw the picture: 720x960000 pixels are more than 300 million\n"},
  };
  for (const auto& example : files) {
    SCOPED_TRACE(example.what);
    temporary_folder folder;
    write_file(folder.file("r.pcb"), example.file);
    const auto started = std::chrono::steady_clock::now();
    const run_result run = run_program(viewer, {"--png", "r.png", "r.pcb"}, folder.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.errors, example.message);
    EXPECT_FALSE(std::filesystem::exists(folder.file("r.png")));
    // Generous: refused before drawing, it takes a fraction of a second.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  }
}

// Memory that runs out while the file is read or drawn ends the viewer
// with a message, not an abort.
TEST(PngPicture, RunningOutOfMemoryIsAFailureWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit leaves";
#endif
  if (tervalis::testing::programs_run_under_emulator())
    GTEST_SKIP() << "under an emulator the address-space limit binds the emulator's own code buffer first";
  temporary_folder folder;
  std::string file;
  for (int row = 0; row < 400000; ++row) file += "@X1Ea@X2Eb@X1Ea@X2Eb@X1Ea@X2Eb@X1Ea@X2Eb\r\n";
  write_file(folder.file("r.pcb"), file);
  const run_result run = run_program(
      "/bin/sh", {"-c", std::string("ulimit -v 100000 && exec '") + viewer + "' --png r.png r.pcb"}, folder.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.errors, "tervalis-view: out of memory\n");
}

TEST(PngPicture, ViewerReplacesThePictureFileOrSaysWhyNot) {
  temporary_folder folder;
  write_file(folder.file("r.pcb"), "@X1Ex\r\n");
  if (!png_pictures_built_in()) {
    const run_result refused = run_program(viewer, {"--png", "r.png", "r.pcb"}, folder.path());
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.errors, "tervalis-view: cannot draw pictures: tervalis-view was built without libansilove\n");
    return;
  }
  const run_result to_standard_output = run_program(viewer, {"--png", "-", "r.pcb"}, folder.path());
  EXPECT_EQ(to_standard_output.exit_status, 0) << to_standard_output.errors;
  EXPECT_EQ(to_standard_output.output.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // A longer file before leaves nothing of itself behind.
  write_file(folder.file("r.png"), std::string(100000, 'x'));
  const run_result to_file = run_program(viewer, {"--png=r.png", "r.pcb"}, folder.path());
  EXPECT_EQ(to_file.exit_status, 0) << to_file.errors;
  EXPECT_EQ(to_file.output, "");
  EXPECT_EQ(read_file(folder.file("r.png")), to_standard_output.output);

  const run_result unwritable = run_program(viewer, {"--png", "no/such/folder/r.png", "r.pcb"}, folder.path());
  EXPECT_EQ(unwritable.exit_status, 1);
  EXPECT_EQ(unwritable.output, "");
  EXPECT_EQ(unwritable.errors, "tervalis-view: cannot write no/such/folder/r.png: No such file or directory\n");
}

// The libraries the dynamic linker loaded for one call, from its LD_DEBUG
// notes on standard error.
bool loads_ansilove(const std::vector<std::string>& arguments, const std::string& folder) {
  const run_result run = run_program(viewer, arguments, folder, {{"LD_DEBUG", "libs"}});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  return run.errors.find("libansilove.so.1") != std::string::npos;
}

TEST(PngPicture, LibansiloveIsLoadedOnlyForAPicture) {
  if (!png_pictures_built_in()) GTEST_SKIP() << "tervalis-view was built without libansilove (no --png)";
  temporary_folder folder;
  write_file(folder.file("r.pcb"), "@X1Ex\r\n");
  EXPECT_FALSE(loads_ansilove({"--version"}, folder.path()));
  EXPECT_FALSE(loads_ansilove({"--to", "ansi", "r.pcb"}, folder.path()));
  EXPECT_FALSE(loads_ansilove({"--html", "r.pcb"}, folder.path()));
  EXPECT_TRUE(loads_ansilove({"--png", "r.png", "r.pcb"}, folder.path()));
}

// The library failing to load (the fault seam fails each call in turn, the
// loading among them) is one message naming the package, and no picture.
TEST(FaultCountdown, AMissingLibansiloveIsToldWithItsPackage) {
  if (!png_pictures_built_in()) GTEST_SKIP() << "tervalis-view was built without libansilove (no --png)";
  if (!tervalis::testing::fault_seam_built) GTEST_SKIP() << "needs the fault seam (the faults preset)";
  temporary_folder folder;
  write_file(folder.file("r.pcb"), "@X1Ex\r\n");
  bool told = false;
  for (int fail_at = 1; fail_at <= 40 && !told; ++fail_at) {
    const run_result run =
        run_program(viewer, {"--png", "-", "r.pcb"}, folder.path(),
                    {{"TERVALIS_FAIL_AT", std::to_string(fail_at)}, {"TERVALIS_FAIL_ERRNO", "ENOENT"}});
    if (!run.errors.starts_with("tervalis-view: cannot draw pictures: ")) continue;
    told = true;
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(
        run.errors,
        "tervalis-view: cannot draw pictures: No such file or directory (the package libansilove1 provides it)\n");
  }
  EXPECT_TRUE(told);
}

}  // namespace
}  // namespace tervalis::view
