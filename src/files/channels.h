// Text files on numbered channels, with DOS semantics.
//
// A channel (1-255) names an open text file in one of three modes. Input and
// output go through a 512-byte buffer. Every failure raises a numbered error
// (errors/dos_error.h) and leaves the operation without effect: an open that
// fails leaves the channel free, a failed line reading returns nothing. The
// error's context gets the name as given, the path it resolved to, the
// channel, the operating system's errno and, for reading, the line it
// struck in (at the end: "the file ends before line N", "the file is
// empty").
//
// Line reading: a CR ends the line (an LF directly after it is consumed
// too); the physical end or a byte 26 (Ctrl-Z) also ends it, the 26 staying
// unread, so the file is at its end afterwards. An LF not after CR is data,
// and a CR directly after such a stored LF is data too. NUL bytes are
// dropped. Reading at the end raises 62.
//
// A write to a pipe without a reader or past the file size limit comes back
// as a numbered error only while the process ignores SIGPIPE and SIGXFSZ;
// the program's entry sets that once for the whole run.
#ifndef TERVALIS_FILES_CHANNELS_H
#define TERVALIS_FILES_CHANNELS_H

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "errors/error_context.h"
#include "files/channel_basics.h"
#include "files/line_marks.h"
#include "os/exclusive_lock.h"
#include "os/file_identity.h"
#include "os/steady_time.h"

namespace tervalis {

struct channel;  // one open file; defined in channel.h

class channel_table {
 public:
  // The lock waits (hold_for_the_run) run on `time`.
  explicit channel_table(const steady_time& time = system_steady_time());
  ~channel_table();  // closes every channel, ignoring failures
  channel_table(const channel_table&) = delete;
  channel_table& operator=(const channel_table&) = delete;

  // Opens the DOS name `path` (see dos_path.h) on `channel`.
  // Errors: 52 channel outside 1-255 or empty path; 55 channel already open,
  // or (writing, appending) the same file open on another channel, compared
  // by file identity; 64 invalid name; 53/75/76/70/61/67/57 from the file
  // system. Reading starts at the first byte. Writing discards the old
  // content (the file is cut at the first write to disk or at the close) and
  // creates a missing file. Appending creates a missing file and writes from
  // the first byte 26 among the file's last 128 bytes, or else at the end
  // as it is at each write (what others append meanwhile is kept). Writing
  // or appending to a terminal: 75. A file another program holds open
  // without sharing it (Windows) is waited for as another run's lock is, at
  // most run_lock_wait, told to the notice given by tell_lock_waits: 70
  // when it is still held then. Every failure and notice on the channel
  // names the file by `role` (so does a failing open).
  void open(std::string_view path, int channel, open_mode mode, file_role role = {});

  // Flushes, closes and frees the channel; a channel not open: nothing.
  // A failed flush raises its error (61 disk full, 57 I/O) and the channel is
  // freed all the same.
  void close(int channel);

  // Closes every open channel; when a flush fails, the others are still
  // closed and the first error is raised afterwards.
  void close_all();

  // The next line, without its line end. 62 at the end or on a channel open
  // for writing or appending; 52 for a channel not open; 14 when the line
  // would exceed the longest text.
  std::string read_line(int channel);

  // As read_line, into `line` (replacing what it held; left as it was when
  // the reading fails): a caller reading many lines keeps one buffer.
  void read_line_into(int channel, std::string& line);

  // The next line when it is a common one (plain bytes, then CR LF, no
  // longer than the longest text, among the bytes read ahead already):
  // takes it as read_line would, points `line` at its bytes (good until the
  // channel is read again) and gives true. Otherwise takes nothing, reads
  // nothing from the file, raises nothing and gives false (also at the end
  // and on a channel not open for reading): at_end and read_line then do
  // what they would have done. Long logs read this way copy no line.
  bool read_common_line(int channel, std::string_view& line);

  // The next line, for a log read to its end: a common one in place (as
  // read_common_line takes it), any other read into `held` as
  // read_line_into reads it; `line` shows it either way (good until the
  // channel is read again). False at the end. The errors are those of the
  // end test and of read_line.
  bool read_next_line(int channel, std::string& held, std::string_view& line) {
    if (read_common_line(channel, line)) return true;
    if (at_end(channel)) return false;
    read_line_into(channel, held);
    line = held;
    return true;
  }

  // Reads the next line as read_line does, with the same errors, and throws
  // it away: counting and skipping lines need not keep them.
  void skip_line(int channel);

  // While fewer than `most` lines are skipped and the end test is false,
  // skips a line as skip_line does; gives how many it skipped. The errors
  // are those of the end test and of skip_line. Counting the lines of a long
  // log this way costs little more than reading its bytes.
  std::int64_t skip_lines(int channel, std::int64_t most);

  // The same, remembering in `marks` where every K-th of the lines it
  // skips starts (line 0: the channel's next line when called).
  std::int64_t skip_lines(int channel, std::int64_t most, line_marks& marks);

  // The facts of the file on the channel as its open found them, and as
  // they are now (nothing when they cannot be read). 52 when not open.
  const file_facts& facts_at_open(int channel);
  std::optional<file_facts> facts_now(int channel);

  // Makes the next line reading of a channel open for reading start at
  // byte `offset` of the file, where line `lines_before` + 1 was found to
  // start (failures then tell that line number); true when it does, false
  // when the seek failed and the channel reads on where it was. 52 when not
  // open; 54 on a channel open for writing or appending.
  bool start_reading_at(int channel, std::int64_t offset, std::int64_t lines_before);

  // Makes a channel open for reading end where the file ended when it was
  // opened: what is appended meanwhile, by this run through an alias of the
  // file or by anyone else, is never read. Only a regular file has such a
  // length; any other file reads on as before. 52 when not open; 54 on a
  // channel open for writing or appending.
  void read_no_further_than_length_at_open(int channel);

  // True when no byte remains or the next byte is 26. Reads nothing away.
  // 54 on a channel open for writing or appending; 52 when not open.
  bool at_end(int channel);

  // The text and CR LF. 54 on a channel open for reading; 52 when not open.
  void write_line(int channel, std::string_view text);
  // The pieces one after another, then CR LF: the same bytes, flushes and
  // failures as writing their joining, without making it.
  void write_line(int channel, std::span<const std::string_view> pieces);
  // A line of `size` bytes that `make(char* to)` puts at `to` (all of them,
  // raising nothing), then CR LF: the same bytes, flushes and failures as
  // write_line with that text. A line that fits in what is left of the
  // buffer is made right there.
  template <typename line_maker>
  void write_made_line(int channel, std::size_t size, line_maker make) {
    // The channel written last is known without a lookup: a report's rows
    // come one after another.
    if (channel != last_written_.number || size + 2 > channel_output_size - *last_written_.fill) {
      if (!take_as_written_last(channel, size)) {
        make(room_for_long_line(size));
        long_line_made(channel, size);
        return;
      }
    }
    char* const to = last_written_.output + *last_written_.fill;
    make(to);
    to[size] = '\r';
    to[size + 1] = '\n';
    *last_written_.fill += size + 2;
    if (*last_written_.fill >= channel_buffer_size) write_full_buffers(channel);
  }

  // Keeps other runs off the file open on `channel` for as long as this
  // table lives: an exclusive advisory lock (exclusive_lock.h), waited for
  // at most `most`; only a regular file is locked, and a file this table
  // holds already is not locked again. 70 when another run still holds it
  // after `most`; the channel is then closed without any effect (the
  // pending discarding of an old content is dropped). A wait is told to the
  // notice given by tell_lock_waits.
  lock_outcome hold_for_the_run(int channel, std::chrono::milliseconds most);

  // The same lock, held until let_go: the file's identity when this call
  // took it, nothing when the file was held already or not locked.
  std::optional<file_identity> hold_until_let_go(int channel, std::chrono::milliseconds most);
  void let_go(const file_identity& identity);

  // Holds the file the DOS name `path` names for as long as this table
  // lives, as hold_for_the_run does, when it exists and is a regular file;
  // it is opened for reading only, without waiting for a FIFO's writer and
  // without creating anything. A name that cannot be resolved or a file that
  // cannot be opened is left alone: its opening raises at its own step. 70
  // (naming the file and the path) when another run still holds it, or
  // another program holds it open without sharing it, after `most`.
  void hold_existing_file_for_the_run(std::string_view path, std::chrono::milliseconds most);

  // `notice` is called, with the file's name, path and channel, when a FIFO
  // or device read on a channel opened from now on gives nothing for about
  // five seconds: the run is waiting for its writer. Once per opening.
  void on_slow_input(std::function<void(const error_context& file)> notice);

  // What a wait of hold_for_the_run (and of the holds above) is told to:
  // `waiting` gets the role the channel was opened in (none for a file held
  // by its name), the name it was opened or held with and the holding
  // process when known; `waited` the end of the wait. A wait of open (or of
  // the holds) for a program that holds the file without sharing it is told
  // to `waiting_for_sharing`, with the role and the name, then to `waited`.
  struct lock_wait_notices {
    std::function<void(const file_role& role, const std::string& name_as_written, std::optional<long> holder)> waiting;
    std::function<void()> waited;
    std::function<void(const file_role& role, const std::string& name_as_written)> waiting_for_sharing;
  };
  void tell_lock_waits(lock_wait_notices notices) { lock_wait_notices_ = std::move(notices); }

  bool is_open(int channel) const;

  // Adds to the context of a failure that struck on `channel` after its
  // last line was read (a field of that line that breaks a rule): the name
  // it was opened with, the path that resolved to, the channel, its role and
  // the number of that line. Parts already filled in stay; a channel not
  // open adds nothing.
  void describe(int channel, error_context& context) const;

  // What the table notices about a file besides its failures: its lines end
  // with line feeds alone (a line read kept a line feed as data, and no CR
  // has ended a line of it). Each opening of a file is noticed once. `file`
  // names it as a failure on its channel would.
  struct notice {
    enum class kind { linux_line_ends };
    kind what;
    error_context file;
  };
  // Every notice from now on goes to `reporter` as it is noticed (none are
  // kept); a reporter that throws loses only that notice.
  void report_notices_to(std::function<void(const notice&)> reporter);

 private:
  void open_resolved(std::string_view path, std::string& posix_path, int channel, open_mode mode,
                     const file_role& role);
  template <typename operation>
  auto reading(int channel, operation read) -> decltype(read(std::declval<struct channel&>()));
  void notice_line_ends(int channel, struct channel& file) noexcept;
  void put(int channel, struct channel& file, std::string_view bytes);
  // Looks the channel up for a made line (its errors), keeps it as the one
  // written last, and gives whether a line of `size` bytes and its line end
  // fit in its output.
  bool take_as_written_last(int channel, std::size_t size);
  // A line that does not fit is made in the scratch buffer below, then put
  // in the output piece by piece.
  char* room_for_long_line(std::size_t size);
  void long_line_made(int channel, std::size_t size);
  // Writes out each full buffer of the channel's output.
  void write_full_buffers(int channel);
  // The output of the channel a line was last made in; number 0: none. It
  // is forgotten when that channel closes.
  struct written_channel {
    int number = 0;
    char* output = nullptr;
    std::size_t* fill = nullptr;
  };
  written_channel last_written_;

  std::array<std::unique_ptr<channel>, last_channel + 1> channels_;
  std::function<void(const notice&)> reporter_;
  lock_wait_notice wait_notice(const file_role& role, std::string_view name_as_written) const;
  const steady_time& time_;
  held_locks locks_;
  std::function<void(const error_context& file)> slow_input_notice_;
  // Where a line too long for what is left of its buffer is made.
  std::unique_ptr<char[]> line_being_made_;
  std::size_t line_being_made_room_ = 0;

  lock_wait_notices lock_wait_notices_;
};

}  // namespace tervalis

#endif
