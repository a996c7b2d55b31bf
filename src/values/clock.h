// The local clock, and the date and time texts made from it.
//
// The clock is a value of the machine (report/machine.h) so that tests can
// pin it.
#ifndef TERVALIS_VALUES_CLOCK_H
#define TERVALIS_VALUES_CLOCK_H

#include <functional>
#include <string>

namespace tervalis {

// One reading of the local date and time of day.
struct clock_reading {
  int year = 1980;     // four digits
  int month = 1;       // 1-12
  int day = 1;         // 1-31
  int hour = 0;        // 0-23
  int minute = 0;      // 0-59
  int second = 0;      // 0-59
  int hundredths = 0;  // 0-99
};

using clock_source = std::function<clock_reading()>;

// The system's local clock (localtime of the real time).
clock_reading read_system_clock();

// "mm-dd-yyyy", for example "07-04-1994".
std::string date_text(const clock_reading& reading);

// "hh:mm:ss". The seconds are rounded: hundredths of 50 or more add one
// second, carrying into the minutes and the hour. In the last half second of
// the day (23:59:59.50 and later) the text stays "23:59:59": the date,
// read separately, still names the old day.
std::string time_text(const clock_reading& reading);

}  // namespace tervalis

#endif
