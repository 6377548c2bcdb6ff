/*
 * Checks the command-line parser and the texts that come with it. Parser cases are strings:
 * words() cuts one into arguments, outcome() parses them and flattens the result or the error to
 * one line, and a table holds the line expected. Help, usage and version texts are examined
 * directly. The man page and the completion script are written to a temporary folder and given to
 * the real groff, man and bash through run_shell(), so those tests need these programs installed.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

using testing::TempFolder;

// Cuts at spaces and knows no quoting, so no case can hold an argument with a space in it. Runs of
// spaces give no empty words, and an empty line gives an empty list, which is how the plain start
// is tested. An empty option value can still be written with an equals sign, as in "shot
// --delay=".
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < line.size()) {
    auto space = line.find(' ', at);
    // The last word has no space after it. Its end is then the line's end, and the step past it
    // ends the loop.
    if (space == std::string::npos) space = line.size();
    if (space > at) out.push_back(line.substr(at, space - at));
    at = space + 1;
  }
  return out;
}

// What a command line comes to, as one line: "start", "start hidden", "help", "version",
// "man", "completion", or the request's fields.
std::string outcome(const std::string& line) {
  auto read = parse_command_line(words(line));
  // The exit status is part of the compared text, so a case with the right message but the wrong
  // status still fails.
  if (!read) return "exit " + std::to_string(read.error().status) + ": " + read.error().text;
  switch (read->action) {
    case CliAction::Start:
      return read->hidden ? "start hidden" : "start";
    case CliAction::Help:
      return "help";
    case CliAction::Version:
      return "version";
    case CliAction::PrintManPage:
      return "man";
    case CliAction::PrintBashCompletion:
      return "completion";
    case CliAction::Request:
      break;
  }
  // Only a request gets here, because the other actions have returned from the switch.
  const CliRequest& r = read->request;
  std::string out = r.command + " delay=" + std::to_string(r.delay_ms);
  // Monitor and output are printed for full alone, and save or copy for last alone. A value left
  // in these fields under another command would not show in the result.
  if (r.command == "full") {
    out += " monitor=";
    out += r.monitor.kind == MonitorPick::Pointer ? "pointer"
           : r.monitor.kind == MonitorPick::All   ? "all"
                                                  : std::to_string(r.monitor.index);
    // An absent output prints as "none", which keeps it apart from "-", the request for standard
    // output.
    out += " output=" + r.output.value_or("none");
  }
  if (r.command == "last") out += r.save ? " save" : " copy";
  return out;
}

// Delays become whole milliseconds by cutting, not rounding: 1.23456 seconds is 1234.56 ms and
// gives 1234. The longest delay, 600 seconds, is itself accepted. Help and version win even after
// a command and its options. The output's extension is matched in either case, and "./.jpg.png"
// passes because ".jpg" counts as the name before the extension.
TEST(CommandLine, AcceptedForms) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "start"},
      {"--hidden", "start hidden"},
      {"--help", "help"},
      {"-h", "help"},
      {"--version", "version"},
      {"shot --help", "help"},
      {"full --delay 2 --version", "version"},
      {"--print-man-page", "man"},
      {"--print-bash-completion", "completion"},
      {"shot", "shot delay=0"},
      {"shot --delay 3", "shot delay=3000"},
      {"shot --delay=0.25", "shot delay=250"},
      {"shot --delay 1.23456", "shot delay=1234"},
      {"shot --delay 600", "shot delay=600000"},
      {"shot --delay 0007", "shot delay=7000"},
      {"window --delay 0", "window delay=0"},
      {"full", "full delay=0 monitor=pointer output=none"},
      {"full --monitor all --output -", "full delay=0 monitor=all output=-"},
      {"full --monitor=1 --output shots/a.PNG --delay 1", "full delay=1000 monitor=1 output=shots/a.PNG"},
      {"full --output /tmp/x.jpeg --monitor pointer", "full delay=0 monitor=pointer output=/tmp/x.jpeg"},
      {"full --output ./.jpg.png", "full delay=0 monitor=pointer output=./.jpg.png"},
      {"last", "last delay=0 copy"},
      {"last --copy", "last delay=0 copy"},
      {"last --save", "last delay=0 save"},
  };
  for (auto& [line, expected] : cases) EXPECT_EQ(outcome(line), expected) << "kelvo " << line;
}

// The two statuses part at the form of the line. "--delay" with nothing after it is a wrong form,
// status 2, while "--delay=" gives an empty value and so is a wrong value, status 1. In "--delay
// -1" the second word is read as the value, not as an unknown option.
TEST(CommandLine, RefusedFormsSayWhyWithTheirExitStatus) {
  // Numbers too long for an integer type must still get the fitting message: the 23-digit delay is
  // reported as over the limit, not as malformed, and monitor 12345678901, beyond 32 bits, as a
  // monitor that does not exist.
  const std::pair<std::string, std::string> cases[] = {
      // The form is wrong: status 2 (the usage follows).
      {"--bogus", "exit 2: kelvo: unknown option '--bogus'."},
      {"-x", "exit 2: kelvo: unknown option '-x'."},
      {"--Hidden", "exit 2: kelvo: unknown option '--Hidden'."},
      {"--hiddenx", "exit 2: kelvo: unknown option '--hiddenx'."},
      {"snap", "exit 2: kelvo: unknown command 'snap'."},
      {"shot shot", "exit 2: kelvo: unexpected argument 'shot'."},
      {"--hidden shot", "exit 2: kelvo: unexpected argument 'shot'."},
      {"shot --hidden", "exit 2: kelvo: --hidden does not go with shot."},
      {"--delay 3", "exit 2: kelvo: --delay goes after a command: shot full window."},
      {"last --delay 1", "exit 2: kelvo: --delay does not go with last."},
      {"shot --monitor all", "exit 2: kelvo: --monitor does not go with shot."},
      {"shot --delay", "exit 2: kelvo: --delay needs a value: SECONDS."},
      {"full --output", "exit 2: kelvo: --output needs a value: PATH|-."},
      {"shot --delay 1 --delay 2", "exit 2: kelvo: --delay is given twice."},
      {"last --copy --save", "exit 2: kelvo: --copy and --save exclude each other."},
      {"last --save --save", "exit 2: kelvo: --save is given twice."},
      {"--hidden=yes", "exit 2: kelvo: --hidden takes no value."},
      // A value is wrong: status 1, one line.
      {"shot --delay -1", "exit 1: kelvo: --delay cannot be negative: '-1'."},
      {"shot --delay=-0.5", "exit 1: kelvo: --delay cannot be negative: '-0.5'."},
      {"shot --delay abc", "exit 1: kelvo: --delay takes a number of seconds, not 'abc'."},
      {"shot --delay 1e3", "exit 1: kelvo: --delay takes a number of seconds, not '1e3'."},
      {"shot --delay 1.", "exit 1: kelvo: --delay takes a number of seconds, not '1.'."},
      {"shot --delay=", "exit 1: kelvo: --delay takes a number of seconds, not ''."},
      {"shot --delay 600.001", "exit 1: kelvo: --delay is at most 600 seconds, not '600.001'."},
      {"shot --delay 99999999999999999999999",
       "exit 1: kelvo: --delay is at most 600 seconds, not "
       "'99999999999999999999999'."},
      {"full --monitor -1", "exit 1: kelvo: --monitor takes pointer, all or a monitor number from 0, not '-1'."},
      {"full --monitor left", "exit 1: kelvo: --monitor takes pointer, all or a monitor number from 0, not 'left'."},
      {"full --monitor 12345678901", "exit 1: kelvo: There is no monitor 12345678901."},
      {"full --output=", "exit 1: kelvo: --output takes a file name, or - for standard output."},
      {"full --output shot.gif",
       "exit 1: kelvo: --output takes a .png or .jpg file name, or - for standard output, "
       "not 'shot.gif'."},
      {"full --output shots/",
       "exit 1: kelvo: --output takes a .png or .jpg file name, or - for standard output, "
       "not 'shots/'."},
      {"full --output .png",
       "exit 1: kelvo: --output takes a .png or .jpg file name, or - for standard output, "
       "not '.png'."},
  };
  for (auto& [line, expected] : cases) EXPECT_EQ(outcome(line), expected) << "kelvo " << line;
}

TEST(CommandLine, HelpAndUsageListEveryCommandAndNoBuildOption) {
  std::string help = help_text();
  for (const char* word :
       {"kelvo shot [--delay SECONDS]", "kelvo full", "[--monitor pointer|all|N]", "[--output PATH|-]",
        "kelvo window [--delay SECONDS]", "kelvo last [--copy|--save]", "--hidden", "--version", "-h, --help"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  // The parser accepts the two --print- options, but the help keeps quiet about them.
  EXPECT_EQ(help.find("--print-"), std::string::npos);
  EXPECT_TRUE(help.starts_with("Kelvo takes screenshots."));
  EXPECT_TRUE(usage_text().starts_with("Usage: kelvo [--hidden]\n       kelvo shot [--delay SECONDS]\n"));
  // The help must contain the usage text word for word, so a change to one that misses the other
  // fails here.
  EXPECT_NE(help.find(usage_text()), std::string::npos);
  EXPECT_EQ(version_text(), std::string("kelvo ") + KELVO_VERSION + "\n");
  // Help fits a terminal.
  std::size_t at = 0;
  while (at < help.size()) {
    auto end = help.find('\n', at);
    // The length is in bytes and leaves out the line break: 79 passes, 80 fails.
    EXPECT_LE(end - at, 79u) << help.substr(at, end - at);
    at = end + 1;
  }
}

// Returns what the command wrote to standard output; its standard error is included only if the
// command itself redirects it. The exit status is dropped, so a failing command shows only through
// its text. If no pipe can be opened, the returned words match none of the expected texts.
std::string run_shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot run";
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // Waits for the shell to end, so no child process is left when the text is returned.
  pclose(pipe);
  return out;
}

// The page is judged twice: groff runs with -z, which suppresses the formatted page and leaves
// only warnings, and then man renders it as a reader would see it.
TEST(CommandLine, ManPageRendersCleanlyAndNamesEveryOption) {
  TempFolder folder;
  std::string page = folder / "kelvo.1";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before groff opens it.
  std::ofstream(page) << man_page();
  // groff's warnings (-ww) go to standard error; a clean page gives none.
  EXPECT_EQ(run_shell("groff -man -ww -z " + page + " 2>&1"), "");
  // A fixed width keeps the line breaks, and so the searched phrases, independent of the terminal.
  // col -b removes the backspace overstrikes used for bold and underline, which would otherwise
  // break up the words.
  std::string text = run_shell("MANWIDTH=100 man -l " + page + " 2>&1 | col -b");
  for (const char* word : {"kelvo shot [--delay SECONDS]", "--monitor pointer|all|N", "--output PATH|-", "--copy",
                           "--save", "--hidden", "EXIT STATUS", "kelvo full --monitor all --output - | wc -c"})
    EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
  EXPECT_EQ(text.find("print-man"), std::string::npos);
}

TEST(CommandLine, BashCompletionOffersWhatTheTableAccepts) {
  TempFolder folder;
  std::string script = folder / "kelvo";
  std::ofstream(script) << bash_completion();
  // An empty file is enough: it gives the completion of --output a name to find.
  std::ofstream(folder / "shot.png") << "";
  // Stands in for bash's own call: it fills COMP_WORDS, points COMP_CWORD at the last word and
  // prints COMPREPLY joined by spaces. A last word of "" means the cursor is after a space with
  // nothing typed; 'kelvo ""' is two words, so COMP_CWORD is 1. The cd makes both ./kelvo and
  // shot.png resolve inside the temporary folder.
  auto complete = [&](const std::string& words) {
    return run_shell("cd " + folder.path().string() + " && bash -c 'source ./kelvo; COMP_WORDS=(" + words +
                     "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kelvo; echo \"${COMPREPLY[*]}\"'");
  };
  EXPECT_EQ(complete("kelvo \"\""), "shot full window last --hidden --help --version\n");
  EXPECT_EQ(complete("kelvo f"), "full\n");
  EXPECT_EQ(complete("kelvo full --m"), "--monitor\n");
  EXPECT_EQ(complete("kelvo full --monitor \"\""), "pointer all\n");
  EXPECT_EQ(complete("kelvo full --delay 2 --output sh"), "shot.png\n");
  EXPECT_EQ(complete("kelvo last --"), "--copy --save --help --version\n");
  EXPECT_EQ(complete("kelvo shot --"), "--delay --help --version\n");
}

}  // namespace
}  // namespace kelvo
