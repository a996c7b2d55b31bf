/*
 * Checks how a clock reading is written as text and how the running clock is read. The text tests
 * fill a clock_reading by hand, so their results do not depend on when they run. The last test
 * takes a live reading, compares its fields with what localtime_r gives for the same second, and
 * then checks the lengths of both texts.
 */
#include "values/clock.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace tervalis {
namespace {

clock_reading at(int hour, int minute, int second, int hundredths) {
  clock_reading reading;
  reading.hour = hour;
  reading.minute = minute;
  reading.second = second;
  reading.hundredths = hundredths;
  return reading;
}

// From fifty hundredths on, one second is added and the carry runs through minutes and hours:
// 12:59:59.50 becomes 13:00:00, while 12:59:59.49 keeps its second.
TEST(TimeText, RoundsTheSecondsAtFiftyHundredths) {
  const struct {
    clock_reading reading;
    const char* text;
  } cases[] = {
      {at(9, 5, 7, 0), "09:05:07"},
      {at(12, 0, 0, 49), "12:00:00"},
      {at(12, 0, 0, 50), "12:00:01"},
      {at(12, 0, 59, 50), "12:01:00"},
      {at(12, 59, 59, 50), "13:00:00"},
      {at(12, 59, 59, 49), "12:59:59"},
      {at(9, 59, 59, 99), "10:00:00"},
      {at(0, 0, 0, 0), "00:00:00"},
      {at(22, 59, 59, 50), "23:00:00"},
      {at(23, 59, 58, 50), "23:59:59"},
      // The last half second of the day stays in the day.
      {at(23, 59, 59, 50), "23:59:59"},
      {at(23, 59, 59, 99), "23:59:59"},
      {at(23, 59, 59, 0), "23:59:59"},
  };
  for (const auto& test : cases) EXPECT_EQ(time_text(test.reading), test.text) << test.text;
}

TEST(DateText, IsMonthDayAndFourDigitYear) {
  clock_reading reading;
  reading.year = 1994;
  reading.month = 7;
  reading.day = 4;
  EXPECT_EQ(date_text(reading), "07-04-1994");
  reading.year = 2031;
  reading.month = 12;
  reading.day = 31;
  EXPECT_EQ(date_text(reading), "12-31-2031");
  reading.year = 2000;
  reading.month = 1;
  reading.day = 9;
  EXPECT_EQ(date_text(reading), "01-09-2000");
}

TEST(SystemClock, ReadsTheLocalTimeOfDay) {
  // The clock the program reads: time() may lag it by a tick.
  const auto seconds_now = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
  };
  const std::time_t before = seconds_now();
  const clock_reading reading = read_system_clock();
  const std::time_t after = seconds_now();
  std::tm local{};
  localtime_r(&before, &local);
  // The fields are compared only if the second was the same before and after the reading. If it
  // turned over in between, the reading could belong to either side, so just the range and length
  // checks below apply.
  if (before == after) {
    // A tm counts its years from 1900 and its months from 0.
    EXPECT_EQ(reading.year, local.tm_year + 1900);
    EXPECT_EQ(reading.month, local.tm_mon + 1);
    EXPECT_EQ(reading.day, local.tm_mday);
    EXPECT_EQ(reading.hour, local.tm_hour);
    EXPECT_EQ(reading.minute, local.tm_min);
    EXPECT_EQ(reading.second, local.tm_sec);
  }
  EXPECT_GE(reading.hundredths, 0);
  EXPECT_LE(reading.hundredths, 99);
  EXPECT_EQ(date_text(reading).size(), 10u);
  EXPECT_EQ(time_text(reading).size(), 8u);
}

}  // namespace
}  // namespace tervalis
