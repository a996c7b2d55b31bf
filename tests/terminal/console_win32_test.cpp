// The Windows console as the screen's drawing takes it: switched to its
// virtual-terminal mode with UTF-8 output, or plain text for anything
// else, and put back afterwards. Wine gives a process a console only on a
// terminal, so the build runs these once more under a pseudo-terminal
// (TERVALIS_TEST_CONSOLE set); elsewhere the tests that need one skip.
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "os/console.h"
#include "os/system_calls.h"
#include "support/test_support.h"
#include "terminal/terminal.h"

namespace tervalis {
namespace {

using testing::temporary_folder;

constexpr unsigned long drawing_mode = ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_PROCESSED_OUTPUT;

bool console_required() {
  const char* required = std::getenv("TERVALIS_TEST_CONSOLE");
  return required != nullptr && required[0] != '\0';
}

// The process's console screen, on a descriptor of its own; -1 when the
// process has none.
class console_screen {
 public:
  console_screen() {
    const HANDLE handle = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE) return;
    if (!::GetConsoleMode(handle, &mode)) {
      ::CloseHandle(handle);
      return;
    }
    descriptor_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
  }
  ~console_screen() {
    if (descriptor_ >= 0) ::_close(descriptor_);
  }
  console_screen(const console_screen&) = delete;
  console_screen& operator=(const console_screen&) = delete;

  int descriptor() const { return descriptor_; }
  HANDLE handle() const { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor_)); }
  DWORD mode() const {
    DWORD mode = 0;
    ::GetConsoleMode(handle(), &mode);
    return mode;
  }
  // A console as an older shell leaves it: no virtual-terminal mode, code
  // page 437.
  void make_plain() const {
    ::SetConsoleMode(handle(), mode() & ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING));
    ::SetConsoleOutputCP(437);
  }

 private:
  int descriptor_ = -1;
};

#define NEED_A_CONSOLE(screen)                                                                     \
  do {                                                                                             \
    if ((screen).descriptor() < 0) {                                                               \
      if (console_required()) FAIL() << "no console, though the run gives one";                    \
      GTEST_SKIP() << "no console: Wine gives one only on a terminal (the build runs these again " \
                      "under a pseudo-terminal)";                                                  \
    }                                                                                              \
  } while (false)

// Descriptor 1 on `descriptor` while the object lives.
class standard_output_on {
 public:
  explicit standard_output_on(int descriptor) : saved_(::_dup(1)) { ::_dup2(descriptor, 1); }
  ~standard_output_on() {
    ::_dup2(saved_, 1);
    ::_close(saved_);
  }
  standard_output_on(const standard_output_on&) = delete;
  standard_output_on& operator=(const standard_output_on&) = delete;

 private:
  int saved_;
};

TEST(WindowsConsole, WhatIsNoConsoleGetsPlainTextAndTheConsoleStaysAsItWas) {
  temporary_folder folder;
  const std::string file_name = folder.file("screen.txt");
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(::_pipe(pipe_ends, 4096, 0), 0);
  struct output_case {
    const char* what;
    int descriptor;
  };
  const output_case cases[] = {
      {"a file", system_calls::open_file(file_name.c_str(), system_calls::open_intent::writing)},
      {"a pipe", pipe_ends[1]},
      {"the NUL device", system_calls::open_file("NUL", system_calls::open_intent::writing)},
  };
  const console_screen screen;
  const DWORD mode_before = screen.descriptor() >= 0 ? screen.mode() : 0;
  const UINT code_page_before = ::GetConsoleOutputCP();
  for (const output_case& each : cases) {
    SCOPED_TRACE(each.what);
    ASSERT_GE(each.descriptor, 0);
    EXPECT_FALSE(is_a_terminal(each.descriptor));
    EXPECT_FALSE(terminal_for_drawing(each.descriptor));
    restore_terminal();
    if (screen.descriptor() >= 0) {
      EXPECT_EQ(screen.mode(), mode_before);
    }
    EXPECT_EQ(::GetConsoleOutputCP(), code_page_before);
    system_calls::close_file(each.descriptor);
  }
  ::_close(pipe_ends[0]);
}

TEST(WindowsConsole, AConsoleIsDrawnOnInVirtualTerminalModeWithUtf8AndPutBackAfter) {
  const console_screen screen;
  NEED_A_CONSOLE(screen);
  screen.make_plain();
  const DWORD plain_mode = screen.mode();
  EXPECT_TRUE(is_a_terminal(screen.descriptor()));
  ASSERT_TRUE(terminal_for_drawing(screen.descriptor()));
  EXPECT_EQ(screen.mode() & drawing_mode, drawing_mode);
  EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
  restore_terminal();
  EXPECT_EQ(screen.mode(), plain_mode);
  EXPECT_EQ(::GetConsoleOutputCP(), 437u);
  // Put back once: what the console is given afterwards stays.
  ::SetConsoleOutputCP(850);
  restore_terminal();
  EXPECT_EQ(::GetConsoleOutputCP(), 850u);
  screen.make_plain();
}

TEST(WindowsConsole, TheConsoleIsPutBackFromTheThreadOfCtrlCsHandler) {
  const console_screen screen;
  NEED_A_CONSOLE(screen);
  screen.make_plain();
  const DWORD plain_mode = screen.mode();
  // Drawn on twice (both programs' entries ask): what is put back is
  // what the first found.
  ASSERT_TRUE(terminal_for_drawing(screen.descriptor()));
  ASSERT_TRUE(terminal_for_drawing(screen.descriptor()));
  // Windows runs the handler of Ctrl-C and of the window's closing on a
  // thread of its own.
  std::thread handler([] { restore_terminal(); });
  handler.join();
  EXPECT_EQ(screen.mode(), plain_mode);
  EXPECT_EQ(::GetConsoleOutputCP(), 437u);
}

// What ends a program without a handler of its own: the console is put
// back first. This program's handler of the events, set at its start and
// so called after the drawing's, keeps the process.
HANDLE ctrl_c_seen() {
  static const HANDLE seen = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return seen;
}

BOOL WINAPI keep_the_process(DWORD) {
  ::SetEvent(ctrl_c_seen());
  return TRUE;
}

const bool process_kept = ::SetConsoleCtrlHandler(keep_the_process, TRUE) != 0;

TEST(WindowsConsole, CtrlCPutsTheConsoleBackBeforeItEndsTheProcess) {
  const console_screen screen;
  NEED_A_CONSOLE(screen);
  ASSERT_TRUE(process_kept);
  screen.make_plain();
  const DWORD plain_mode = screen.mode();
  ASSERT_TRUE(terminal_for_drawing(screen.descriptor()));
  ::ResetEvent(ctrl_c_seen());
  ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  // Generous: the handlers run on a thread Windows starts.
  EXPECT_EQ(::WaitForSingleObject(ctrl_c_seen(), 30000), WAIT_OBJECT_0);
  EXPECT_EQ(screen.mode(), plain_mode);
  EXPECT_EQ(::GetConsoleOutputCP(), 437u);
}

TEST(WindowsConsole, StandardOutputOnTheConsoleIsDrawnUnlessTermIsDumb) {
  const console_screen screen;
  NEED_A_CONSOLE(screen);
  struct term_case {
    const char* term;  // "": not set
    bool live;
  };
  const term_case cases[] = {{"", true}, {"xterm-256color", true}, {"dumb", false}};
  for (const term_case& each : cases) {
    SCOPED_TRACE(std::string("TERM=") + each.term);
    screen.make_plain();
    const DWORD plain_mode = screen.mode();
    ::_putenv_s("TERM", each.term);
    terminal_settings settings;
    {
      const standard_output_on console(screen.descriptor());
      settings = settings_for_standard_output();
    }
    EXPECT_EQ(settings.live, each.live);
    EXPECT_GT(settings.rows, 0);
    EXPECT_GT(settings.columns, 0);
    EXPECT_EQ(screen.mode() == plain_mode, !each.live);
    restore_terminal();
    EXPECT_EQ(screen.mode(), plain_mode);
    EXPECT_EQ(::GetConsoleOutputCP(), 437u);
  }
  ::_putenv_s("TERM", "");
}

}  // namespace
}  // namespace tervalis
