// A program running in a tmux pane that a test steers while it runs: its
// process id, signals, a resize, the tmux server paused so that the pane
// stops taking output, the pane read back as cells.
#ifndef TERVALIS_TESTS_SUPPORT_TMUX_SESSION_H
#define TERVALIS_TESTS_SUPPORT_TMUX_SESSION_H

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/tmux_terminal.h"

namespace tervalis::testing {

class tmux_session {
 public:
  // Starts `program` in `directory` in a rows x columns pane of a fresh tmux
  // server, with the environment of run_in_terminal (tmux_terminal.h); its
  // standard error goes to a file (see errors()). Once it has ended, the
  // pane prints `after_text`, so that a test can see how the terminal was
  // left. Throws std::runtime_error when tmux is missing or fails.
  tmux_session(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
               const std::map<std::string, std::string>& environment = {}, const std::string& after_text = "",
               int rows = 25, int columns = 80);
  ~tmux_session();  // ends the server, and the program if it still runs
  tmux_session(const tmux_session&) = delete;
  tmux_session& operator=(const tmux_session&) = delete;

  pid_t program_id() const { return program_id_; }

  // Waits (bounded generously) until the program has ended; its exit status
  // as the shell gives it (128 + N after signal N). Throws when it does not.
  int wait_for_exit();
  // Waits until `condition` holds for the pane; false after `most`.
  bool wait_for_screen(const std::function<bool(const terminal_screen&)>& condition,
                       std::chrono::seconds most = std::chrono::seconds(60));

  // The pane now, and once it no longer changes.
  terminal_screen screen() const;
  terminal_screen still_screen() const;
  // A tmux format (`display-message -p`), for example "#{wrap_flag}".
  std::string format(const std::string& text) const;

  void resize(int rows, int columns) const;
  // Stops and continues the tmux server: while it is stopped, the pane
  // takes no output, and the program's writes block once the terminal's
  // buffer is full.
  void pause_server() const;
  void resume_server() const;
  // Writes bytes to the pane's terminal, as another program sharing it would.
  void write_to_terminal(const std::string& bytes) const;

  // What the program wrote on standard error so far.
  std::string errors() const;

 private:
  run_result tmux(std::vector<std::string> arguments) const;

  temporary_folder control_;
  std::string tmux_program_;
  pid_t program_id_ = 0;
  pid_t server_id_ = 0;
};

// Waits (bounded generously) until process `id` is stopped (state T).
bool wait_until_stopped(pid_t id);
// Waits until some thread of process `id` sleeps writing to a terminal.
bool wait_until_blocked_on_terminal(pid_t id);

}  // namespace tervalis::testing

#endif
