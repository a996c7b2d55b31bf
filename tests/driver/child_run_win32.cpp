// The child runs of the countdown tests on Windows, which has no fork: the
// test program is started again with the fault plan and the name of a
// message file in its environment, runs one test registered only then (the
// run, made in this process), writes its message to the file and leaves.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/child_run.h"

namespace tervalis::testing {
namespace {

// Names the message file of a child run; set only in the child.
constexpr const char* child_variable = "TERVALIS_CHILD_RUN";
// Longer than any run takes under Wine on a loaded machine: a child still
// running then hangs.
constexpr DWORD child_bound_milliseconds = 120'000;
constexpr int start_attempts = 5;

class child_run_test : public ::testing::Test {
 public:
  explicit child_run_test(std::string message_file) : message_file_(std::move(message_file)) {}
  void TestBody() override {
    write_file(message_file_, run_in_this_process());
    // Straight out: nothing more of the test program may run in the child.
    std::_Exit(0);
  }

 private:
  std::string message_file_;
};

const bool child_test_registered = [] {
  const char* message_file = std::getenv(child_variable);
  if (message_file == nullptr) return false;
  ::testing::RegisterTest(
      "FaultCountdownChild", "OneRun", nullptr, nullptr, __FILE__, __LINE__,
      [file = std::string(message_file)]() -> ::testing::Test* { return new child_run_test(file); });
  return true;
}();

std::wstring wide(const std::string& text) { return std::filesystem::path(text).wstring(); }

bool names_variable(const std::wstring& entry, const std::wstring& name) {
  if (entry.size() <= name.size() || entry[name.size()] != L'=') return false;
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (std::towupper(entry[at]) != std::towupper(name[at])) return false;
  }
  return true;
}

// This process's environment with `variables` ("NAME=VALUE") in place of
// the same names (one with an empty value removed), as CreateProcessW takes
// it.
std::vector<wchar_t> environment_with(const std::vector<std::wstring>& variables) {
  std::vector<std::wstring> entries;
  wchar_t* const block = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring text(entry);
    bool replaced = false;
    for (const std::wstring& variable : variables) {
      replaced = replaced || names_variable(text, variable.substr(0, variable.find(L'=')));
    }
    if (!replaced) entries.push_back(text);
  }
  ::FreeEnvironmentStringsW(block);
  for (const std::wstring& variable : variables) {
    if (!variable.ends_with(L'=')) entries.push_back(variable);
  }
  std::vector<wchar_t> made;
  for (const std::wstring& entry : entries) {
    made.insert(made.end(), entry.begin(), entry.end());
    made.push_back(L'\0');
  }
  made.push_back(L'\0');
  return made;
}

std::wstring own_program() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

}  // namespace

child_run run_in_child(const std::string& folder, long fail_at, const std::string& error_name) {
  static const temporary_folder messages;
  const std::string message_file = messages.file("child-run.txt");
  std::error_code ignored;
  std::filesystem::remove(message_file, ignored);

  std::vector<std::wstring> variables = {wide(std::string(child_variable) + "=" + message_file)};
  if (fail_at > 0) {
    variables.push_back(L"TERVALIS_FAIL_AT=" + std::to_wstring(fail_at));
    variables.push_back(wide("TERVALIS_FAIL_ERRNO=" + error_name));
  } else {
    variables.push_back(L"TERVALIS_FAIL_AT=");
  }
  std::vector<wchar_t> environment = environment_with(variables);

  const std::wstring program = own_program();
  std::wstring command_line = L"\"" + program + L"\" --gtest_filter=FaultCountdownChild.OneRun";
  // The child's standard streams are the null device: the parent reads
  // only the message file and the run's files.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE null_device = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = null_device;
  PROCESS_INFORMATION started{};
  // Wine fails a start now and then on a loaded machine (an internal
  // error): tried again.
  BOOL made = FALSE;
  for (int attempt = 0; attempt < start_attempts && !made; ++attempt) {
    if (attempt > 0) ::Sleep(100);
    made = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                            environment.data(), wide(folder).c_str(), &startup, &started);
  }
  if (null_device != INVALID_HANDLE_VALUE) ::CloseHandle(null_device);
  if (!made) return child_run_from(false, "not started (error " + std::to_string(::GetLastError()) + ")", "", folder);
  ::CloseHandle(started.hThread);
  std::string ending;
  if (::WaitForSingleObject(started.hProcess, child_bound_milliseconds) != WAIT_OBJECT_0) {
    ::TerminateProcess(started.hProcess, 1);
    ::WaitForSingleObject(started.hProcess, INFINITE);
    ending = "still running after " + std::to_string(child_bound_milliseconds / 1000) + " s";
  }
  DWORD exit_code = 1;
  ::GetExitCodeProcess(started.hProcess, &exit_code);
  ::CloseHandle(started.hProcess);
  if (ending.empty()) ending = "exit code " + std::to_string(exit_code);
  const std::string message = file_exists(message_file) ? read_file(message_file) : "";
  return child_run_from(ending == "exit code 0", ending, message, folder);
}

}  // namespace tervalis::testing
