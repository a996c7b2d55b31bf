/*
 * Makes up mail runs and writes them as the JSON document of one program run. fixture_runs derives
 * each run from its index alone, so equal arguments give equal data. run_json adds up the totals
 * in the same pass that writes the rows, so the two agree. Strings go in without escaping and must
 * hold no quotes, backslashes or control characters.
 */
#include "view/chart_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tervalis::view::testing {

namespace {

// Day 0 is 01-Jan-90 and day 31 is 01-Feb-90. The year keeps two digits, so day 3652 gives
// 01-Jan-00.
std::string date_text(int day_number) {
  using namespace std::chrono;
  const year_month_day day{sys_days{1990y / January / 1} + days{day_number}};
  constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%s-%02d", static_cast<unsigned>(day.day()),
                months[static_cast<unsigned>(day.month()) - 1], static_cast<int>(day.year()) % 100);
  return text;
}

// Writes a figure twice, as text and as a number: "rate" with 1263 gives "rate": "1263",
// "rate_value": 1263.
std::string figure(const char* key, long long value) {
  return "\"" + std::string(key) + "\": \"" + std::to_string(value) + "\", \"" + key +
         "_value\": " + std::to_string(value);
}

}  // namespace

std::vector<fixture_mail_run> fixture_runs(std::size_t count, std::size_t runs_a_day) {
  std::vector<fixture_mail_run> runs;
  for (std::size_t index = 0; index < count; ++index) {
    char start[8];
    // The hour is the run's place in its day, wrapped at 24. With 6 runs a day, index 8 falls on
    // day 1 and starts at 02:04. runs_a_day must not be 0, as it divides here and below.
    std::snprintf(start, sizeof start, "%02zu:04", index % runs_a_day % 24);
    const auto number = static_cast<long long>(index);
    // The multipliers share no factor with their moduli, so the figures repeat only after 250,
    // 4300 and 2400 runs. Index 1 gives 37, 911 and 1263.
    runs.push_back(fixture_mail_run{date_text(static_cast<int>(index / runs_a_day)), start, number * 37 % 250,
                                    number * 911 % 4300, 1000 + number * 263 % 2400});
  }
  return runs;
}

std::string run_json(const std::vector<fixture_mail_run>& runs, const std::string& date, const std::string& time) {
  long long sent = 0, received = 0, lowest = 0, highest = 0, sum = 0;
  std::string rows;
  for (const fixture_mail_run& run : runs) {
    if (!rows.empty()) rows += ",\n";
    rows += "{\"date\": \"" + run.date + "\", \"date_iso\": null, \"start\": \"" + run.start +
            "\", \"end\": \"23:59\", \"host\": \"UUNET\", " + figure("packets_sent", run.packets_sent) + ", " +
            figure("packets_received", run.packets_received) + ", " + figure("rate", run.rate) + "}";
    sent += run.packets_sent;
    received += run.packets_received;
    // The first run, known by its address, sets the lowest rate; the minimum with the initial 0
    // would stay 0.
    lowest = &run == &runs.front() ? run.rate : std::min(lowest, run.rate);
    highest = std::max(highest, run.rate);
    sum += run.rate;
  }
  // Whole-number division drops the fraction: rates 1000 and 1263 average 1131. The test for no
  // runs avoids dividing by zero.
  const long long average = runs.empty() ? 0 : sum / static_cast<long long>(runs.size());
  return "{\"schema_version\": 1, \"program\": \"Tervalis\", \"version\": \"V3.3\", \"completed\": true,\n"
         "\"run\": {\"date\": \"" +
         date + "\", \"time\": \"" + time +
         "\", \"iso\": null},\n"
         "\"sections\": {\"mail_runs\": true, \"newsgroup_directory\": false, \"postings\": true},\n"
         "\"mail_runs\": [" +
         rows + "],\n\"totals\": {" + figure("packets_sent", sent) + ", " + figure("packets_received", received) +
         ", " + figure("lowest_rate", lowest) + ", " + figure("highest_rate", highest) + ", " +
         figure("average_rate", average) +
         "},\n"
         "\"newsgroup_directory\": [],\n"
         "\"postings\": {\"rows\": [{\"newsgroup\": \"alt.bbs\", \"messages\": \"12\", \"messages_value\": 12},\n"
         "{\"newsgroup\": \"comp.lang.<c>&\", \"messages\": \"3\", \"messages_value\": 3}],\n"
         "\"total\": \"15\", \"total_value\": 15}}\n";
}

}  // namespace tervalis::view::testing
