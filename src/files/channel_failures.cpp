#include "files/channel_failures.h"

#include <string>
#include <utility>

#include "errors/dos_error.h"

namespace tervalis {

void fill_in(error_context& context, const channel& file, int number) {
  if (context.name_as_written.empty()) context.name_as_written = file.name_as_written;
  if (context.resolved_path.empty()) context.resolved_path = file.resolved_path;
  if (context.channel == 0) context.channel = number;
  // The role goes with the channel the failure is told on.
  if (context.channel == number) name_the_file(context, file.role);
}

void fill_in_reading(error_context& context, const channel& file, int number, int error_number) {
  fill_in(context, file, number);
  if (error_number == input_past_end_of_file && file.mode == open_mode::reading) {
    if (context.broken_rule.empty()) {
      context.broken_rule = file.lines_read == 0 ? "the file is empty"
                                                 : "the file ends before line " + std::to_string(file.lines_read + 1);
    }
  } else if (context.line_number == 0) {
    context.line_number = file.lines_read + 1;
  }
}

write_failure failure_of(int error_code) { return {dos_error_for_errno(error_code, false), error_code}; }

void raise_write_failure(const write_failure& failure, const channel& file, int number) {
  error_context context;
  context.system_error = failure.system_error;
  // Nothing said why; a full disk is the usual reason.
  if (failure.system_error == 0) context.broken_rule = "fewer bytes were written than asked: the disk is full";
  fill_in(context, file, number);
  throw dos_error(failure.number, std::move(context));
}

}  // namespace tervalis
