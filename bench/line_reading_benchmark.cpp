// Line reading over a 1,000,000-line NET file, in lines per second.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "files/channels.h"

namespace {

constexpr int line_count = 1'000'000;

// A NET file of line_count mail-run lines, CR LF ended, in a temporary
// folder; removed at exit.
class net_file {
 public:
  net_file() {
    char pattern[] = "/tmp/tervalis-bench-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a writable
    // array and not a string literal.
    if (::mkdtemp(pattern) == nullptr) std::abort();
    folder_ = pattern;
    path_ = folder_ + "/NET";
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    if (out == nullptr) std::abort();
    for (int number = 0; number < line_count; ++number) {
      // Every number fits its field width, so each line is 64 characters plus CR LF: 66 bytes, or
      // 66,000,000 for the whole file.
      std::fprintf(out, "%02d-%02d-94  %02d:%02d %02d:%02d  host%-7d %9d %9d %9d\r\n", number % 12 + 1, number % 28 + 1,
                   number % 24, number % 60, (number + 7) % 24, (number + 3) % 60, number % 1000, number % 5000,
                   number % 70000, 1000 + number % 9000);
    }
    std::fclose(out);
  }
  ~net_file() {
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

void read_every_line(benchmark::State& state) {
  // Built at the first call and kept until exit, because the library may call this function
  // several times while it settles on an iteration count. Making the file falls outside the timed
  // loop.
  static const net_file input;
  std::size_t bytes = 0;
  for (auto _ : state) {
    tervalis::channel_table files;
    files.open(input.path(), 1, tervalis::open_mode::reading);
    // Starts again in each pass, so that after the loop it holds one pass's bytes, which are then
    // multiplied by the iterations.
    bytes = 0;
    int lines = 0;
    while (!files.at_end(1)) {
      std::string line = files.read_line(1);
      // The 2 stands for the CR LF that is not part of the text: 64 + 2 = 66.
      bytes += line.size() + 2;
      ++lines;
    }
    files.close(1);
    if (lines != line_count) state.SkipWithError("wrong line count");
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * line_count);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * line_count, benchmark::Counter::kIsRate);
}

BENCHMARK(read_every_line)->Unit(benchmark::kMillisecond);

}  // namespace
