// What a failure on a channel is told with. Internal to files/: the channel
// table adds to every numbered error it raises, or that passes it, the name
// the channel was opened with, the path that resolved to, the channel, the
// role the run gave it and, for reading, the line.
#ifndef TERVALIS_FILES_CHANNEL_FAILURES_H
#define TERVALIS_FILES_CHANNEL_FAILURES_H

#include "errors/error_context.h"
#include "files/channel.h"

namespace tervalis {

// Adds the channel's name, path, number and role; parts already filled in
// stay.
void fill_in(error_context& context, const channel& file, int number);

// The same for a failure while reading the next line, and: at the end, the
// line the file ends before ("the file ends before line 9", "the file is
// empty"); otherwise the line it struck in.
void fill_in_reading(error_context& context, const channel& file, int number, int error_number);

// A failed write: the error number and the errno, 0 when the system gave
// none (a short write).
struct write_failure {
  int number = 0;
  int system_error = 0;
};

// The failure for an errno from writing, truncating or closing.
write_failure failure_of(int error_code);

// Raises the write failure with what the channel knows.
[[noreturn]] void raise_write_failure(const write_failure& failure, const channel& file, int number);

}  // namespace tervalis

#endif
