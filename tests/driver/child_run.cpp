// The child runs of the countdown tests as forked processes.
#include "driver/child_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tervalis::testing {
namespace {

// A pipe may take only part of the bytes, and a signal may interrupt the call; both go on from
// done. Any other failure gives up, and the parent sees a message of the wrong size.
void write_all(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written <= 0 && errno != EINTR) return;
    if (written > 0) done += static_cast<std::size_t>(written);
  }
}

}  // namespace

child_run run_in_child(const std::string& folder, long fail_at, const std::string& error_name) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    // A status other than 0, so the parent reports "exit status 100" as the ending.
    if (::chdir(folder.c_str()) != 0) ::_exit(100);
    if (fail_at > 0) {
      ::setenv("TERVALIS_FAIL_AT", std::to_string(fail_at).c_str(), 1);
      ::setenv("TERVALIS_FAIL_ERRNO", error_name.c_str(), 1);
    } else {
      ::unsetenv("TERVALIS_FAIL_AT");
    }
    write_all(channel[1], run_in_this_process());
    // Straight out: nothing of the test process may run in the child.
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string message;
  char buffer[4096];
  // 0 comes only once every write end is closed, so the parent has to close its own first. The
  // message is read before the wait, as a child blocked on a full pipe would never exit.
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    message.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  std::string ending;
  if (WIFSIGNALED(wait_status)) ending = "signal " + std::to_string(WTERMSIG(wait_status));
  if (WIFEXITED(wait_status)) ending = "exit status " + std::to_string(WEXITSTATUS(wait_status));
  // Only exit status 0 lets the message count as a finished run.
  return child_run_from(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0, ending, message, folder);
}

}  // namespace tervalis::testing
