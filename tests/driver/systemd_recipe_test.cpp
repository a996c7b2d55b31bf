// The README's systemd recipe, as it stands between its markers: its
// file-writing commands run in a scratch root, what they write checked,
// the units verified with the drop-ins as written, and the report
// published as the service publishes it.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/exit_status.h"
#include "driver/run_fixture.h"

namespace tervalis::testing {
namespace {

// The recipe's commands between the README's markers, without systemctl
// and with `config=` set to `config`; /etc, the web folder and the display
// folder moved under `root`, tervalis taken from the build.
std::string recipe_commands(const std::string& config, const std::string& root) {
  std::istringstream readme(read_file(source_directory() + "/README.md"));
  std::string script = "PATH=" + std::filesystem::path(tervalis_binary()).parent_path().string() + ":$PATH\n";
  script += "config=" + config + "\n";
  bool inside = false;
  for (std::string line; std::getline(readme, line);) {
    if (line == "<!-- systemd drop-ins: begin -->") inside = true;
    if (line == "<!-- systemd drop-ins: end -->") inside = false;
    if (!inside || !line.starts_with("    ")) continue;
    line = line.substr(4);
    if (line.starts_with("config=") || line.starts_with("systemctl ")) continue;
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"/etc/", root + "/etc/"}, {"/var/www/html", root + "/www"}, {"/srv/bbs/display", root + "/display"}}) {
      for (std::size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size())) {
        line.replace(at, from.size(), to);
      }
    }
    script += line + "\n";
  }
  return script;
}

std::string output_of(const std::vector<std::string>& command, const std::string& directory,
                      const std::map<std::string, std::string>& environment = {}) {
  const run_result result =
      run_program(find_program(command.front()), std::vector<std::string>(command.begin() + 1, command.end()),
                  directory, environment);
  EXPECT_EQ(result.exit_status, 0) << command.front() << ": " << result.errors;
  std::string out = result.output;
  while (out.ends_with('\n')) out.pop_back();
  return out;
}

// The unit template configured as the installation configures it, with
// the programs of the build and the source tree.
void write_units(const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::string service = read_file(source_directory() + "/packaging/systemd/tervalis@.service.in");
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"@TERVALIS_INSTALLED_PROGRAM@", tervalis_binary()},
           {"@TERVALIS_INSTALLED_VIEWER@", TERVALIS_VIEW_BINARY},
           {"@TERVALIS_INSTALLED_PUBLISHER@", source_directory() + "/packaging/systemd/tervalis-publish"}}) {
    for (std::size_t at = service.find(name); at != std::string::npos; at = service.find(name)) {
      service.replace(at, name.size(), value);
    }
  }
  write_file(folder + "/tervalis@.service", service);
  for (const char* unit : {"tervalis@.path", "tervalis@.timer"}) {
    std::filesystem::copy_file(source_directory() + "/packaging/systemd/" + unit, folder + "/" + unit);
  }
}

TEST(SystemdRecipe, WritesTheDropInsThatLetTheServiceWriteAndPublish) {
  if (find_program("systemd-escape").empty() || find_program("bash").empty()) {
    GTEST_SKIP() << "systemd-escape or bash is not installed (package systemd)";
  }
  run_folder scratch;
  const std::string root = scratch.folder().path();
  const std::string admin = root + "/admin";
  const std::string logs = root + "/logs";
  for (const std::string& folder : {admin, logs, root + "/www", root + "/display"}) {
    std::filesystem::create_directories(folder);
  }
  // The example, with its post log beside the configuration's folder, as the
  // README's own layout has it.
  for (const char* name : {"NET", "UUPCB.DBF", "LEAVE.OUT"}) {
    std::filesystem::copy_file(source_directory() + "/examples/" + name, admin + "/" + name);
  }
  std::filesystem::copy_file(source_directory() + "/examples/POSTLOG", logs + "/PostLOG");
  write_file(admin + "/Tervalis.CFG", crlf_lines({"NET", "UUPCB.DBF", "LEAVE.OUT", "12", "Quorvan Flagship BBS", "",
                                                  "Tervalis.PCB", "Y", "..\\LOGS\\POSTLOG"}));
  const std::string config = admin + "/Tervalis.CFG";
  const run_result recipe =
      run_program(find_program("bash"), {"-euo", "pipefail", "-c", recipe_commands(config, root)}, root);
  ASSERT_EQ(recipe.exit_status, 0) << recipe.errors;

  const std::string instance = output_of({"systemd-escape", "--path", config}, root);
  const std::string unit = "tervalis@" + instance;
  const std::string publish = "html:" + root + "/www/mail-statistics.html pcb:" + root +
                              "/display/mailstat.pcb ansi:" + root + "/display/mailstat.ans";
  EXPECT_EQ(read_file(root + "/etc/tervalis/" + instance + ".env"), "REPORT=Tervalis.PCB\nPUBLISH=" + publish + "\n");
  // The run's folders (the report's and the current one: admin; the post
  // log's: logs) and the published ones, sorted, each once.
  EXPECT_EQ(read_file(root + "/etc/systemd/system/" + unit + ".service.d/folder.conf"),
            "[Service]\nWorkingDirectory=" + admin + "\nReadWritePaths=" + admin + " " + root + "/display " + logs +
                " " + root + "/www \n");
  EXPECT_EQ(read_file(root + "/etc/systemd/system/" + unit + ".path.d/net-file.conf"),
            "[Path]\nPathModified=" + admin + "/NET\n");

  // The man page is checked where it is installed (.ci/package).
  if (!find_program("systemd-analyze").empty()) {
    write_units(root + "/units");
    const run_result verified = run_program(
        find_program("systemd-analyze"), {"verify", "--man=no", unit + ".service", unit + ".path", unit + ".timer"},
        root, {{"SYSTEMD_UNIT_PATH", root + "/units:" + root + "/etc/systemd/system:"}});
    EXPECT_EQ(verified.exit_status, 0) << verified.errors;
    EXPECT_EQ(verified.output + verified.errors, "") << "any message of systemd-analyze is a fault";
  }

  // What the service does: the run in its working directory, then the
  // publishing with the environment file's settings.
  const run_result run = run_program(tervalis_binary(), {config}, admin);
  ASSERT_EQ(run.exit_status, exit_completed) << run.errors;
  const run_result published =
      run_program(source_directory() + "/packaging/systemd/tervalis-publish", {}, admin,
                  {{"REPORT", "Tervalis.PCB"}, {"PUBLISH", publish}, {"TERVALIS_VIEW", TERVALIS_VIEW_BINARY}});
  ASSERT_EQ(published.exit_status, 0) << published.errors;
  EXPECT_TRUE(read_file(root + "/www/mail-statistics.html").starts_with("<!DOCTYPE html>"));
  EXPECT_EQ(read_file(root + "/display/mailstat.pcb").substr(0, 2), "\r\n") << "the report's empty first line";
  EXPECT_NE(read_file(root + "/display/mailstat.ans").find("\x1b["), std::string::npos);
}

TEST(SystemdRecipe, PublishingRefusesWhatItCannotDo) {
  run_folder run;
  write_file(run.file("Tervalis.PCB"), "\r\nx\r\n");
  const std::string publisher = source_directory() + "/packaging/systemd/tervalis-publish";
  struct publish_case {
    const char* name;
    std::map<std::string, std::string> environment;
    int exit_status;
    std::string errors;
  };
  const std::vector<publish_case> cases = {
      {"nothing to publish", {{"PUBLISH", ""}}, 0, ""},
      {"no report named",
       {{"PUBLISH", "pcb:out.pcb"}, {"REPORT", ""}},
       1,
       "tervalis-publish: PUBLISH is set but REPORT is not\n"},
      {"a target without its format",
       {{"PUBLISH", "out.pcb"}, {"REPORT", "Tervalis.PCB"}},
       1,
       "tervalis-publish: \"out.pcb\" is not FORMAT:FILE\n"},
  };
  for (const publish_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> environment = c.environment;
    environment["TERVALIS_VIEW"] = TERVALIS_VIEW_BINARY;
    const run_result result = run_program(publisher, {}, run.folder().path(), environment);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.errors, c.errors);
  }
}

}  // namespace
}  // namespace tervalis::testing
