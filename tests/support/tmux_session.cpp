/*
 * Runs a program inside a tmux server of its own and lets a test watch and disturb it from
 * outside. The constructor has two nested shells record the process id, standard error and exit
 * status in files of a control folder; the other methods read those files, ask the server through
 * its socket, or signal it. Waiting means polling a condition up to a deadline, and the two free
 * functions at the end poll /proc the same way. Between pause_server and resume_server the server
 * cannot answer, so methods that ask it would block.
 */
#include "support/tmux_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace tervalis::testing {

namespace {

using namespace std::chrono_literals;

// Long enough for a run on a machine shared by several builds.
constexpr auto patience = 120s;

template <typename Condition>
bool wait_until(Condition condition, std::chrono::steady_clock::duration most = patience) {
  // The steady clock is not moved by changes of the system time. The condition is tested before
  // the deadline, so it gets at least one try.
  const auto deadline = std::chrono::steady_clock::now() + most;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A missing file and one the shell has created but not yet filled look the same, which lets
// callers poll for content.
std::string file_or_empty(const std::string& path) { return file_exists(path) ? read_file(path) : ""; }

// The ids of the threads of process `id`.
std::vector<std::string> threads_of(pid_t id) {
  std::vector<std::string> threads;
  const std::string folder = "/proc/" + std::to_string(id) + "/task";
  // The folder is gone once the process has ended and been reaped; the list is then empty.
  if (DIR* tasks = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(tasks)) {
      if (entry->d_name[0] != '.') threads.push_back(folder + "/" + entry->d_name);
    }
    ::closedir(tasks);
  }
  return threads;
}

// The state letter of /proc/.../stat (after the command in parentheses).
char state_of(const std::string& stat_text) {
  // The command may itself contain blanks and parentheses, so the last ')' counts: "42 (a) b) S 1"
  // gives 'S'. Empty text, as from a thread that has gone, gives '?'.
  const std::size_t close = stat_text.rfind(')');
  return close != std::string::npos && close + 2 < stat_text.size() ? stat_text[close + 2] : '?';
}

}  // namespace

tmux_session::tmux_session(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& directory, const std::map<std::string, std::string>& environment,
                           const std::string& after_text, int rows, int columns) {
  tmux_program_ = find_program("tmux");
  if (tmux_program_.empty()) throw std::runtime_error("tmux is not installed");
  // `$$` is the inner shell's id, and exec through env to the program keeps it, so the file names
  // the program and not a shell around it.
  std::string inner = "echo $$ > " + shell_quote(control_.file("pid")) + " && cd " + shell_quote(directory) +
                      " && exec env -u NO_COLOR -u COLORTERM TERM=xterm-256color LANG=C.UTF-8";
  for (const auto& [name, value] : environment) {
    inner += value.empty() ? " -u " + name : " " + shell_quote(name + "=" + value);
  }
  inner += " " + shell_quote(program);
  for (const std::string& argument : arguments) inner += " " + shell_quote(argument);
  inner += " 2> " + shell_quote(control_.file("errors"));
  // The pane outlives the program, so that what it left can be read.
  const std::string command = "/bin/sh -c " + shell_quote(inner) + "; echo $? > " +
                              shell_quote(control_.file("status")) + "; printf %s " + shell_quote(after_text) +
                              "; exec sleep 600";
  const run_result started =
      tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "/bin/sh", "-c", command});
  if (started.exit_status != 0) throw std::runtime_error("tmux new-session failed: " + started.errors);
  server_id_ = static_cast<pid_t>(std::atoi(format("#{pid}").c_str()));
  // new-session may return before the pane's shell has written its id, so the file has to be
  // waited for.
  if (!wait_until([&] { return !file_or_empty(control_.file("pid")).empty(); }))
    throw std::runtime_error("the program did not start");
  program_id_ = static_cast<pid_t>(std::atoi(read_file(control_.file("pid")).c_str()));
}

tmux_session::~tmux_session() {
  // A stopped server could not act on kill-server, so it is continued first; a running one is not
  // affected.
  if (server_id_ > 0) ::kill(server_id_, SIGCONT);
  // Once the status is written the program has ended and its id may belong to another process, so
  // it is signalled only before that.
  if (file_or_empty(control_.file("status")).empty() && program_id_ > 0) ::kill(program_id_, SIGKILL);
  tmux({"kill-server"});
}

run_result tmux_session::tmux(std::vector<std::string> arguments) const {
  // These options must stand before the tmux command. The empty configuration keeps the user's
  // settings out, and the socket in the control folder keeps this server apart from others.
  arguments.insert(arguments.begin(), {"-u", "-f", "/dev/null", "-S", control_.file("socket")});
  return run_program(tmux_program_, arguments, "");
}

int tmux_session::wait_for_exit() {
  const std::string status_file = control_.file("status");
  // Even status 0 is written as "0" with a line end, so text in the file means that the program
  // has ended.
  if (!wait_until([&] { return !file_or_empty(status_file).empty(); }))
    throw std::runtime_error("the program did not end");
  return std::atoi(read_file(status_file).c_str());
}

bool tmux_session::wait_for_screen(const std::function<bool(const terminal_screen&)>& condition,
                                   std::chrono::seconds most) {
  return wait_until([&] { return condition(screen()); }, most);
}

terminal_screen tmux_session::screen() const {
  const std::string rows = format("#{pane_height}");
  const std::string columns = format("#{pane_width}");
  // atoi gives 0 for an empty answer, so both sizes are raised to at least 1.
  terminal_screen parsed = parse_capture(tmux({"capture-pane", "-e", "-p", "-N"}).output,
                                         std::max(1, std::atoi(rows.c_str())), std::max(1, std::atoi(columns.c_str())));
  const std::string cursor = format("#{cursor_x} #{cursor_y}");
  const std::size_t blank = cursor.find(' ');
  // tmux counts cursor cells from 0 and terminal_screen from 1: "4 0" becomes column 5, row 1.
  parsed.cursor_column = std::atoi(cursor.substr(0, blank).c_str()) + 1;
  parsed.cursor_row = std::atoi(cursor.substr(blank + 1).c_str()) + 1;
  return parsed;
}

terminal_screen tmux_session::still_screen() const {
  std::string captured = tmux({"capture-pane", "-e", "-p", "-N"}).output;
  // Two equal captures 50 ms apart count as still. A pane that keeps changing is given up on after
  // 100 tries, at least five seconds, and returned as it is then.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::this_thread::sleep_for(50ms);
    std::string again = tmux({"capture-pane", "-e", "-p", "-N"}).output;
    if (again == captured) break;
    captured = std::move(again);
  }
  return screen();
}

std::string tmux_session::format(const std::string& text) const {
  std::string out = tmux({"display-message", "-p", text}).output;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void tmux_session::resize(int rows, int columns) const {
  tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void tmux_session::pause_server() const { ::kill(server_id_, SIGSTOP); }
void tmux_session::resume_server() const { ::kill(server_id_, SIGCONT); }

void tmux_session::write_to_terminal(const std::string& bytes) const {
  // O_NOCTTY keeps the pane's terminal from becoming the controlling terminal of the test process.
  const int terminal = ::open(format("#{pane_tty}").c_str(), O_WRONLY | O_NOCTTY);
  if (terminal < 0) throw std::runtime_error("cannot open the pane's terminal");
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so the next one goes on from `done`.
    const ssize_t written = ::write(terminal, bytes.data() + done, bytes.size() - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  ::close(terminal);
}

std::string tmux_session::errors() const { return file_or_empty(control_.file("errors")); }

bool wait_until_stopped(pid_t id) {
  return wait_until([&] {
    const std::vector<std::string> threads = threads_of(id);
    // No threads means that the process is gone, which does not count as stopped; the wait then
    // runs to its limit and gives false.
    if (threads.empty()) return false;
    for (const std::string& thread : threads) {
      if (state_of(file_or_empty(thread + "/stat")) != 'T') return false;
    }
    return true;
  });
}

bool wait_until_blocked_on_terminal(pid_t id) {
  return wait_until([&] {
    for (const std::string& thread : threads_of(id)) {
      const std::string channel = file_or_empty(thread + "/wchan");
      // State S alone would match any sleep, so the kernel function the thread waits in is checked
      // too. Terminal writes can sleep in wait_woken, whose name does not contain "tty".
      if (state_of(file_or_empty(thread + "/stat")) == 'S' &&
          (channel.find("tty") != std::string::npos || channel == "wait_woken"))
        return true;
    }
    return false;
  });
}

}  // namespace tervalis::testing
