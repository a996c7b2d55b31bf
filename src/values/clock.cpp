#include "values/clock.h"

#include <ctime>

namespace tervalis {

namespace {

void put_two_digits(std::string& text, int value) {
  text.push_back(static_cast<char>('0' + value / 10 % 10));
  text.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

clock_reading read_system_clock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now.tv_sec);
#else
  localtime_r(&now.tv_sec, &local);
#endif
  clock_reading reading;
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  // A leap second shows as 59: the day clock never has a 60th second.
  reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  reading.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return reading;
}

std::string date_text(const clock_reading& reading) {
  std::string text;
  text.reserve(10);
  put_two_digits(text, reading.month);
  text.push_back('-');
  put_two_digits(text, reading.day);
  text.push_back('-');
  put_two_digits(text, reading.year / 100);
  put_two_digits(text, reading.year);
  return text;
}

std::string time_text(const clock_reading& reading) {
  int hour = reading.hour;
  int minute = reading.minute;
  int second = reading.second;
  const bool last_second_of_day = hour == 23 && minute == 59 && second == 59;
  // Half a second or more counts as the next second, except where that would
  // name an hour 24 of a day whose date is still the old one.
  if (reading.hundredths >= 50 && !last_second_of_day) {
    if (++second == 60) {
      second = 0;
      if (++minute == 60) {
        minute = 0;
        ++hour;
      }
    }
  }
  std::string text;
  text.reserve(8);
  put_two_digits(text, hour);
  text.push_back(':');
  put_two_digits(text, minute);
  text.push_back(':');
  put_two_digits(text, second);
  return text;
}

}  // namespace tervalis
