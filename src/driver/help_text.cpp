/*
 * Keeps the usage text as one constant and decides whether a command text asks for it. The entry
 * code applies the test after the version request and before the --check branch and the run, then
 * writes the text to standard output by its size and exits.
 */
#include "driver/help_text.h"

namespace tervalis {

// The view points into a string literal, which lives as long as the program, so callers may keep
// it and have nothing to free.
std::string_view help_text() {
  // The pieces join into one literal with nothing put between them, so a piece without its own \n
  // would run into the next. A doubled backslash prints as one: O:\\UUPCB shows as O:\UUPCB. The
  // exit numbers are typed out here, so a change in exit_status.h must be repeated by hand.
  return "Usage: tervalis [--json FILE] CONFIG\n"
         "  or:  tervalis --check [--paths] [--json FILE] CONFIG\n"
         "Rebuild the BBS report of Internet mail and newsgroup statistics from the\n"
         "mail gateway's logs, as the nine-line configuration file CONFIG directs.\n"
         "\n"
         "      --check     read CONFIG and every file it names as a run would, write\n"
         "                  nothing, and print what a run would find and do\n"
         "      --paths     with --check: print only the folders a run writes to\n"
         "      --json FILE after the run, write every figure of the report to FILE\n"
         "                  as JSON (or the failure, after a failed run)\n"
         "  -h, --help, /?  print this help and exit\n"
         "      --version   print the version and exit\n"
         "\n"
         "CONFIG is a DOS text file (CR LF line ends); each line is used as read:\n"
         "  1  the gateway's NET file               O:\\UUPCB\\ADMIN\\NET\n"
         "  2  the gateway database UUPCB.DBF       O:\\UUPCB\\UUPCB.DBF\n"
         "  3  the exclusion file (newsgroups)      O:\\UUPCB\\LEAVE.OUT\n"
         "  4  how many last mail runs to list      12\n"
         "  5  the BBS's name (read, not used)      Quorvan Flagship BBS\n"
         "  6  not used, but must be present\n"
         "  7  the report file                      Tervalis.PCB\n"
         "  8  Y: add the newsgroup directory; N: posting statistics only;\n"
         "     anything else: the mail-run statistics alone\n"
         "  9  the gateway's post log               O:\\UUPCB\\PostLOG\n"
         "\n"
         "Files written:\n"
         "  the report (line 7)  emptied and rewritten on every run\n"
         "  Tervalis.err         in the current directory: one line appended for\n"
         "                       each failed run\n"
         "  the post log         when it has exactly six lines, one empty line is\n"
         "                       appended to it\n"
         "\n"
         "Exit status:\n"
         "  0  the run completed (also after --help and --version); --check: a run\n"
         "     would complete\n"
         "  1  the run failed: see the error screen, Tervalis.err and standard error;\n"
         "     --check: a run would fail\n"
         "  2  no argument: the usage screen was shown; or a usage error\n"
         "\n"
         "See tervalis(1).\n";
}

bool asks_for_help(const std::string& command_text) {
  // The whole text must match: "-H" gives true, "-H CONFIG" and an empty text give false. A
  // lower-case spelling added here would not match upper-cased text.
  return command_text == "--HELP" || command_text == "-H" || command_text == "/?";
}

}  // namespace tervalis
