#include "files/channels.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "errors/dos_error.h"
#include "files/channel.h"
#include "files/channel_failures.h"
#include "files/dos_path.h"
#include "files/line_reading.h"
#include "os/file_identity.h"
#include "os/system_calls.h"
#include "values/text.h"

namespace tervalis {

namespace {

bool is_directory_missing(const std::string& path) {
  std::string parent = path;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  std::size_t slash = parent.rfind('/');
  if (slash == std::string::npos) return false;  // the current directory
  parent.resize(slash == 0 ? 1 : slash);
  file_facts facts;
  return system_calls::path_status(parent.c_str(), facts) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// A name ending in a separator names a directory; when nothing is there,
// its path is what is not found.
bool names_missing_directory(const std::string& path) {
  file_facts facts;
  return !path.empty() && path.back() == '/' && system_calls::link_status(path.c_str(), facts) != 0 && errno == ENOENT;
}

int open_failure(int error_code, const std::string& path, open_mode mode) {
  if (names_missing_directory(path)) return path_not_found;
  bool reading = mode == open_mode::reading;
  if (reading && error_code == ENOENT && is_directory_missing(path)) return path_not_found;
  return dos_error_for_errno(error_code, reading);
}

bool channel_number_valid(int number) { return number >= first_channel && number <= last_channel; }

// How long opening a FIFO for writing waits for a reader to come: about two
// seconds.
constexpr std::chrono::milliseconds fifo_reader_pause(10);
constexpr int fifo_reader_tries = 200;

// 70 for a file another program still held open without sharing it after
// `most`.
[[noreturn]] void raise_held_without_sharing(std::chrono::milliseconds most) {
  error_context context;
  context.system_error = held_without_sharing_errno;
  context.broken_rule = "another program still held it open without sharing it after " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(most).count()) + " seconds";
  throw dos_error(permission_denied, std::move(context));
}

}  // namespace

channel_table::channel_table(const steady_time& time) : time_(time), locks_(time) {}

channel_table::~channel_table() {
  for (int number = first_channel; number <= last_channel; ++number) {
    try {
      close(number);
    } catch (const dos_error&) {
      // Nothing can be reported from here.
    }
  }
}

void channel_table::open(std::string_view path, int number, open_mode mode, file_role role) {
  std::string posix_path;
  adding_context([&] { open_resolved(path, posix_path, number, mode, role); },
                 [&](dos_error& failure) {
                   error_context& context = failure.context();
                   context.name_as_written = std::string(path);
                   context.resolved_path = posix_path;
                   context.channel = number;
                   name_the_file(context, role);
                 });
  channel& opened = *channels_[number];
  opened.name_as_written = std::string(path);
  opened.resolved_path = std::move(posix_path);
  opened.role = std::move(role);
}

void channel_table::open_resolved(std::string_view path, std::string& posix_path, int number, open_mode mode,
                                  const file_role& role) {
  if (!channel_number_valid(number)) {
    raise_error(bad_file_name_or_number, "there is no channel " + std::to_string(number));
  }
  if (channels_[number]) raise_error(file_already_open, "channel " + std::to_string(number) + " is open already");
  posix_path = resolve_dos_path(path);

  system_calls::open_intent intent = system_calls::open_intent::reading;
  switch (mode) {
    case open_mode::reading:
      break;
    // A FIFO opened for writing does not wait for a reader: with none,
    // the open fails at once (ENXIO).
    case open_mode::writing:
      intent = system_calls::open_intent::writing;
      break;
    // Every write lands at the end as it then is, so that lines another
    // program appends meanwhile are not overwritten; positioning for an old
    // end-of-file mark turns this off.
    case open_mode::appending:
      intent = system_calls::open_intent::appending;
      break;
  }
  int descriptor = open_shared_with_others(posix_path.c_str(), intent, run_lock_wait, time_, wait_notice(role, path));
  if (descriptor < 0 && errno == held_without_sharing_errno) raise_held_without_sharing(run_lock_wait);
  // A FIFO without a reader: a reader that opens it anew after each writer
  // is given a moment. Counted in tries, not read off a clock, so that a
  // stopped clock cannot make it wait for ever.
  for (int tries = 0; descriptor < 0 && errno == ENXIO && mode != open_mode::reading && tries < fifo_reader_tries;
       ++tries) {
    std::this_thread::sleep_for(fifo_reader_pause);
    descriptor = system_calls::open_file(posix_path.c_str(), intent);
  }
  if (descriptor < 0) {
    const int error_code = errno;
    file_facts information;
    if (error_code == ENXIO && system_calls::path_status(posix_path.c_str(), information) == 0 && information.is_fifo) {
      raise_error(open_failure(error_code, posix_path, mode), "it is a FIFO, and nothing reads it");
    }
    raise_system_error(open_failure(error_code, posix_path, mode), error_code);
  }

  auto opened = std::make_unique<channel>();
  opened->mode = mode;
  opened->descriptor = descriptor;
  try {
    const std::optional<file_facts> facts = facts_of_descriptor(descriptor);
    if (!facts) {
      const int error_code = errno;
      raise_system_error(open_failure(error_code, posix_path, mode), error_code);
    }
    // Linux opens a directory for reading; DOS refuses it.
    if (facts->is_directory) raise_system_error(path_file_access_error, EISDIR);
    // Data bytes written to a terminal would reach it raw, escape sequences
    // included: DOS's CON is not a file for the report.
    if (mode != open_mode::reading && !facts->is_regular_file && system_calls::is_terminal(descriptor)) {
      raise_error(path_file_access_error, "it is a terminal, which would get the data bytes raw");
    }
    opened->identity = facts->identity;
    opened->regular_file = facts->is_regular_file;
    opened->facts_at_open = *facts;
    for (const auto& other : channels_) {
      if (!other || other->identity != opened->identity) continue;
      if (mode != open_mode::reading) {
        raise_error(file_already_open, "the same file is open already, as \"" + other->name_as_written + "\"");
      }
      if (other->mode != open_mode::reading) other->read_elsewhere = true;
    }
    // Writes to a FIFO or a device wait for room again, as they always did.
    if (mode != open_mode::reading && !facts->is_regular_file && system_calls::keep_waiting(descriptor) < 0) {
      raise_errno(errno);
    }
    if (mode == open_mode::reading && !facts->is_regular_file && slow_input_notice_) {
      opened->slow_input_notice = [this, number] {
        error_context file;
        if (channels_[number]) fill_in(file, *channels_[number], number);
        slow_input_notice_(file);
      };
    }
    if (mode == open_mode::writing) opened->cut_pending = opened->regular_file;
    if (mode == open_mode::appending) position_for_appending(*opened, facts->size);
  } catch (const dos_error&) {
    system_calls::close_file(descriptor);
    throw;
  }
  channels_[number] = std::move(opened);
}

namespace {

using channel_slots = std::array<std::unique_ptr<channel>, last_channel + 1>;

// Writes the buffer out (cutting the file first when opening for writing
// has not yet done so); the failure, if any. The buffer is empty
// afterwards either way.
write_failure write_out(channel_slots& channels, channel& file) {
  // A failed write is not tried again: what DOS did not write is lost.
  std::size_t count = std::exchange(file.output_fill, 0);
  bool changed = file.cut_pending || count > 0;
  write_failure error;
  if (file.cut_pending) {
    file.cut_pending = false;
    if (system_calls::truncate_file(file.descriptor, 0) != 0) error = failure_of(errno);
  }
  if (error.number == 0 && count > 0) {
    std::ptrdiff_t written = system_calls::write_file(file.descriptor, file.output.data(), count);
    if (written < 0) {
      error = failure_of(errno);
    } else if (static_cast<std::size_t>(written) < count) {
      error = {disk_full, 0};
    }
  }
  if (changed && file.regular_file && file.read_elsewhere) {
    for (auto& other : channels) {
      if (other && other.get() != &file && other->mode == open_mode::reading && other->identity == file.identity)
        forget_read_ahead(*other);
    }
  }
  return error;
}

[[noreturn, gnu::cold, gnu::noinline]] void raise_not_open(int number) {
  raise_error(bad_file_name_or_number, "channel " + std::to_string(number) + " is not open");
}

// Kept out of the line operations, which run once a row.
[[noreturn, gnu::cold, gnu::noinline]] void raise_open_for_reading() {
  raise_error(bad_file_mode, "the file is open for reading");
}

channel& open_channel(channel_slots& channels, int number) {
  if (!channel_number_valid(number) || !channels[number]) raise_not_open(number);
  return *channels[number];
}

}  // namespace

void channel_table::close(int number) {
  if (!channel_number_valid(number)) {
    raise_error(bad_file_name_or_number, "there is no channel " + std::to_string(number));
  }
  if (!channels_[number]) return;
  if (last_written_.number == number) last_written_ = {};
  const std::unique_ptr<channel> file = std::move(channels_[number]);
  write_failure error = file->mode == open_mode::reading ? write_failure{} : write_out(channels_, *file);
  if (system_calls::close_file(file->descriptor) != 0 && errno != EINTR && error.number == 0) error = failure_of(errno);
  if (error.number != 0) raise_write_failure(error, *file, number);
}

void channel_table::close_all() {
  std::optional<dos_error> first_failure;
  for (int number = first_channel; number <= last_channel; ++number) {
    try {
      close(number);
    } catch (const dos_error& failure) {
      if (!first_failure) first_failure = failure;
    }
  }
  if (first_failure) throw *first_failure;
}

// Runs a reading operation on the channel; a failure gets what the channel
// knows, and a file whose lines end with line feeds alone is noticed once.
template <typename operation>
auto channel_table::reading(int number, operation read) -> decltype(read(std::declval<channel&>())) {
  channel& file = open_channel(channels_, number);
  // Whether the reading ends well or not.
  struct notice_when_done {
    channel_table& table;
    channel& file;
    int number;
    ~notice_when_done() { table.notice_line_ends(number, file); }
  } notice{*this, file, number};
  return adding_context(
      [&] { return read(file); },
      [&](dos_error& failure) { fill_in_reading(failure.context(), file, number, failure.number()); });
}

std::string channel_table::read_line(int number) {
  std::string line;
  read_line_into(number, line);
  return line;
}

void channel_table::read_line_into(int number, std::string& line) {
  reading(number, [&line](channel& file) {
    read_one_line(file, line);
    ++file.lines_read;
  });
}

bool channel_table::read_common_line(int number, std::string_view& line) {
  if (!is_open(number)) return false;
  channel& file = *channels_[number];
  // A line taken so ended with a CR: nothing is left to notice about the
  // file's line ends.
  if (!take_ready_common_line(file, line)) return false;
  ++file.lines_read;
  return true;
}

void channel_table::skip_line(int number) {
  reading(number, [](channel& file) {
    skip_one_line(file);
    ++file.lines_read;
  });
}

std::int64_t channel_table::skip_lines(int number, std::int64_t most) {
  return reading(number, [most](channel& file) { return skip_and_mark_lines(file, most, nullptr); });
}

std::int64_t channel_table::skip_lines(int number, std::int64_t most, line_marks& marks) {
  return reading(number, [most, &marks](channel& file) { return skip_and_mark_lines(file, most, &marks); });
}

const file_facts& channel_table::facts_at_open(int number) { return open_channel(channels_, number).facts_at_open; }

std::optional<file_facts> channel_table::facts_now(int number) {
  return facts_of_descriptor(open_channel(channels_, number).descriptor);
}

bool channel_table::start_reading_at(int number, std::int64_t offset, std::int64_t lines_before) {
  channel& file = open_channel(channels_, number);
  if (file.mode != open_mode::reading) raise_error(bad_file_mode);
  if (!tervalis::start_reading_at(file, offset)) return false;
  file.lines_read = lines_before;
  // Every line before the last ends with a CR: lines before this one make
  // it known that CRs end the file's lines.
  if (lines_before > 0) file.carriage_return_ended_a_line = true;
  return true;
}

void channel_table::read_no_further_than_length_at_open(int number) {
  channel& file = open_channel(channels_, number);
  if (file.mode != open_mode::reading) raise_error(bad_file_mode);
  if (file.regular_file) file.read_limit = file.facts_at_open.size;
}

bool channel_table::at_end(int number) {
  return reading(number, [](channel& file) { return end_test(file); });
}

// Into the 512-byte buffer, written out each time it fills.
void channel_table::put(int number, channel& file, std::string_view bytes) {
  // Most pieces fit in what is left of the buffer. An empty view may hold
  // no address, which memcpy must not get.
  if (bytes.empty()) return;
  if (bytes.size() < channel_buffer_size - file.output_fill) {
    std::memcpy(file.output.data() + file.output_fill, bytes.data(), bytes.size());
    file.output_fill += bytes.size();
    return;
  }
  while (!bytes.empty()) {
    std::size_t count = std::min(bytes.size(), channel_buffer_size - file.output_fill);
    std::memcpy(file.output.data() + file.output_fill, bytes.data(), count);
    file.output_fill += count;
    bytes.remove_prefix(count);
    if (file.output_fill == channel_buffer_size) {
      if (const write_failure failure = write_out(channels_, file); failure.number != 0) {
        raise_write_failure(failure, file, number);
      }
    }
  }
}

// Both forms make the line in the report's buffer when it fits there, as
// any made line is.
void channel_table::write_line(int number, std::string_view text) {
  write_made_line(number, text.size(), [text](char* to) { copy_piece(text, to); });
}

void channel_table::write_line(int number, std::span<const std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  write_made_line(number, size, [pieces](char* to) { copy_pieces(pieces, to); });
}

bool channel_table::take_as_written_last(int number, std::size_t size) {
  channel& file = open_channel(channels_, number);
  if (file.mode == open_mode::reading) raise_open_for_reading();
  last_written_ = {number, file.output.data(), &file.output_fill};
  return size + 2 <= file.output.size() - file.output_fill;
}

char* channel_table::room_for_long_line(std::size_t size) {
  if (line_being_made_room_ < size) {
    line_being_made_ = std::make_unique_for_overwrite<char[]>(size);
    line_being_made_room_ = size;
  }
  return line_being_made_.get();
}

void channel_table::long_line_made(int number, std::size_t size) {
  channel& file = *channels_[number];
  put(number, file, std::string_view(line_being_made_.get(), size));
  put(number, file, "\r\n");
}

void channel_table::write_full_buffers(int number) {
  channel& file = *channels_[number];
  // Each full buffer goes out as if the bytes had come one piece at a time;
  // the rest moves to the front. After a failed write the rest is lost, as
  // the bytes after a full buffer that could not be written are.
  while (file.output_fill >= channel_buffer_size) {
    const std::size_t beyond = file.output_fill - channel_buffer_size;
    file.output_fill = channel_buffer_size;
    if (const write_failure failure = write_out(channels_, file); failure.number != 0) {
      raise_write_failure(failure, file, number);
    }
    std::memmove(file.output.data(), file.output.data() + channel_buffer_size, beyond);
    file.output_fill = beyond;
  }
}

bool channel_table::is_open(int number) const { return channel_number_valid(number) && channels_[number] != nullptr; }

lock_wait_notice channel_table::wait_notice(const file_role& role, std::string_view name_as_written) const {
  lock_wait_notice notice;
  if (lock_wait_notices_.waiting) {
    notice.waiting = [this, role, name = std::string(name_as_written)](std::optional<long> holder) {
      lock_wait_notices_.waiting(role, name, holder);
    };
  }
  if (lock_wait_notices_.waiting_for_sharing) {
    notice.waiting_for_sharing = [this, role, name = std::string(name_as_written)] {
      lock_wait_notices_.waiting_for_sharing(role, name);
    };
  }
  notice.waited = lock_wait_notices_.waited;
  return notice;
}

lock_outcome channel_table::hold_for_the_run(int number, std::chrono::milliseconds most) {
  if (!is_open(number)) raise_error(bad_file_name_or_number, "channel " + std::to_string(number) + " is not open");
  channel& file = *channels_[number];
  if (!file.regular_file) return lock_outcome::not_taken;
  return adding_context(
      [&] { return locks_.lock(file.descriptor, file.identity, most, wait_notice(file.role, file.name_as_written)); },
      [&](dos_error& failure) {
        fill_in(failure.context(), file, number);
        // Nothing of this run may reach a file another run is writing.
        file.cut_pending = false;
        file.output_fill = 0;
        close(number);
      });
}

std::optional<file_identity> channel_table::hold_until_let_go(int number, std::chrono::milliseconds most) {
  const lock_outcome outcome = hold_for_the_run(number, most);
  if (outcome != lock_outcome::taken_at_once && outcome != lock_outcome::taken_after_waiting) return std::nullopt;
  return channels_[number]->identity;
}

void channel_table::let_go(const file_identity& identity) { locks_.let_go(identity); }

void channel_table::on_slow_input(std::function<void(const error_context& file)> notice) {
  slow_input_notice_ = std::move(notice);
}

void channel_table::hold_existing_file_for_the_run(std::string_view path, std::chrono::milliseconds most) {
  std::string posix_path;
  if (!try_resolve_dos_path(path, posix_path)) return;
  // A FIFO opened so does not wait for a writer.
  const int descriptor = open_shared_with_others(posix_path.c_str(), system_calls::open_intent::reading_without_waiting,
                                                 most, time_, wait_notice({}, path));
  if (descriptor < 0 && errno == held_without_sharing_errno) {
    adding_context([&] { raise_held_without_sharing(most); },
                   [&](dos_error& failure) {
                     failure.context().name_as_written = std::string(path);
                     failure.context().resolved_path = posix_path;
                   });
  }
  if (descriptor < 0) return;
  adding_context(
      [&] {
        const std::optional<file_facts> facts = facts_of_descriptor(descriptor);
        if (facts && facts->is_regular_file) locks_.lock(descriptor, facts->identity, most, wait_notice({}, path));
      },
      [&](dos_error& failure) {
        system_calls::close_file(descriptor);
        failure.context().name_as_written = std::string(path);
        failure.context().resolved_path = posix_path;
      });
  system_calls::close_file(descriptor);
}

void channel_table::notice_line_ends(int number, channel& file) noexcept {
  if (!file.line_feed_as_data || file.carriage_return_ended_a_line || file.line_ends_noticed) return;
  file.line_ends_noticed = true;
  if (!reporter_) return;
  try {
    notice noticed{notice::kind::linux_line_ends, {}};
    fill_in(noticed.file, file, number);
    reporter_(noticed);
  } catch (...) {
    // A notice is worth less than the run it would break off.
  }
}

void channel_table::describe(int number, error_context& context) const {
  if (!is_open(number)) return;
  const channel& file = *channels_[number];
  fill_in(context, file, number);
  if (context.line_number == 0) context.line_number = file.lines_read;
}

void channel_table::report_notices_to(std::function<void(const notice&)> reporter) { reporter_ = std::move(reporter); }

}  // namespace tervalis
