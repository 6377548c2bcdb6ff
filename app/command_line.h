#pragma once
// The command line, read with one table of sub-commands and options. The help text, the
// manual page and the bash completion are all written from that same table, so none of them
// can drift from what the reader accepts.
#include <expected>
#include <string>
#include <vector>

#include "base/cli_request.h"

namespace kelvo {

enum class CliAction {
  Start,                // no sub-command: start Kelvo (or bring the running one forward)
  Request,              // a sub-command for the running Kelvo
  Help,                 // print help_text() and exit 0
  Version,              // print version_text() and exit 0
  PrintManPage,         // hidden: the build writes kelvo.1 with it
  PrintBashCompletion,  // hidden: the build writes the completion file with it
};

struct CommandLine {
  CliAction action = CliAction::Start;
  bool hidden = false;  // --hidden: start without showing the app window
  CliRequest request;   // for Request
};

// A refused command line: the line for standard error and the exit status. Status 2 (the
// form is wrong: an unknown option or sub-command, a missing value) is followed by the usage;
// status 1 (a value is wrong) is the line alone.
struct CliError {
  int status = 2;
  std::string text;
};

// Reads the arguments after the program name.
std::expected<CommandLine, CliError> parse_command_line(const std::vector<std::string>& args);

std::string usage_text();    // the short synopsis printed after a status-2 error
std::string help_text();     // --help
std::string version_text();  // --version
std::string man_page();      // roff for kelvo.1
std::string bash_completion();

}  // namespace kelvo
