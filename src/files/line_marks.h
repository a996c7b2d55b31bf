// Where lines start, remembered while a file's lines are counted: the byte
// offset of every K-th line, so that a later reading can start near a line
// instead of reading every line before it again.
//
// K starts at 1024 and doubles (every other mark dropped) whenever 4096
// marks are held, so the marks take at most 32 KiB however long the file.
// Plain data; raises nothing.
#ifndef TERVALIS_FILES_LINE_MARKS_H
#define TERVALIS_FILES_LINE_MARKS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tervalis {

struct line_mark {
  std::int64_t line = 0;    // counted from 0: the line at the count's start
  std::int64_t offset = 0;  // the byte offset where that line starts
};

class line_marks {
 public:
  // The line whose start is to be marked next.
  std::int64_t next_line() const { return static_cast<std::int64_t>(offsets_.size()) * spacing_; }

  // Marks next_line() as starting at `offset`.
  void add(std::int64_t offset) {
    if (offsets_.size() == most_marks) {
      for (std::size_t index = 0; index < most_marks / 2; ++index) offsets_[index] = offsets_[2 * index];
      offsets_.resize(most_marks / 2);
      spacing_ *= 2;  // next_line() stays where it was, on the new spacing too
    }
    offsets_.push_back(offset);
  }

  // The last mark at or before `line`; line 0 at offset 0 when none is.
  line_mark at_or_before(std::int64_t line) const {
    if (offsets_.empty() || line < 0) return {};
    const auto index = std::min<std::int64_t>(line / spacing_, static_cast<std::int64_t>(offsets_.size()) - 1);
    return {index * spacing_, offsets_[static_cast<std::size_t>(index)]};
  }

 private:
  static constexpr std::size_t most_marks = 4096;
  std::int64_t spacing_ = 1024;
  std::vector<std::int64_t> offsets_;
};

}  // namespace tervalis

#endif
