/*
 * Reads the program's arguments into a CommandLine and writes the usage, help, manual page and
 * bash completion from shared constant tables. parse_command_line walks the arguments once, left
 * to right: it looks each option up in kOptions, checks with takes whether it may stand there, and
 * hands its value to the reader for seconds, monitor or path. The first problem ends the walk as a
 * CliError. The writers go over the same rows, using wrap for the terminal and roff for the
 * manual. Order matters: a command must come before its own options.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <span>
#include <string_view>

#include "base/picture_name.h"
#include "base/translate.h"

namespace kelvo {
namespace {

using namespace std::string_view_literals;

// Both views must cover whole string literals, because help_text passes summary.data() on as a C
// string. The CommandRow in app/command_table.h is a separate type.
struct CommandRow {
  std::string_view name;
  std::string_view summary;
};

// What an option's value is read as.
enum class Value { None, Seconds, Monitor, Path };

// The name must be unique, since the parser uses it to notice a repeated option. Options with a
// value are handled by their Value kind, so two rows of one kind would write the same request
// field.
struct OptionRow {
  std::string_view name;        // "--delay"
  std::string_view short_name;  // "-h", or empty
  Value value = Value::None;
  std::string_view value_name;  // how help and the manual name the value: "SECONDS"
  // Where the option may stand: "*" anywhere, "" only without a sub-command, else the
  // sub-commands that take it, separated by spaces.
  std::string_view commands;
  std::string_view help;
  std::string_view group;        // options of one group exclude each other ("--copy|--save")
  std::string_view completions;  // words bash offers for the value; "<file>" for file names
  bool hidden = false;           // used by the build only: left out of help, manual and completion
};

// A name added here is accepted by the parser and listed in help, manual and completion at once,
// but carry_out in app/cli_requests.cpp has to know it too, or the request is answered as unknown.
// The "show" request has no row, so it cannot be typed as a command.
constexpr std::array kCommands = {
    CommandRow{"shot", N_("Open the editor on the frozen screen, as the screenshot shortcut does.")},
    CommandRow{"full",
               N_("Save the screen at once, as Shift+PrintScreen does: into the save folder, with a notification, "
               "unless --output says where.")},
    CommandRow{"window", N_("Open the editor with the window under the pointer already selected.")},
    CommandRow{"last",
               N_("Capture the screen again and copy or save the area that was copied or saved last, without the "
               "editor.")},
};

// Row order is the order of the options in the synopsis, help, manual and completion. The table
// keeps the English text, which man_page prints as it is; help_text looks up the translation when
// it prints.
constexpr std::array kOptions = {
    OptionRow{"--hidden", "", Value::None, "", "",
              N_("Start without showing the app window; Kelvo waits next to the clock.")},
    OptionRow{"--delay", "", Value::Seconds, "SECONDS", "shot full window",
              N_("Count down SECONDS (0 to 600; fractions such as 0.5 are fine) in a corner of the monitor under the "
              "pointer, then capture. The countdown is never in the picture; Escape or another screenshot request "
              "cancels it.")},
    OptionRow{"--monitor", "", Value::Monitor, "pointer|all|N", "full",
              N_("The monitor under the pointer (the default), all monitors as one picture of the whole desktop, or "
              "monitor N, counted from 0 in the order xrandr --listmonitors lists them."),
              "", "pointer all"},
    OptionRow{"--output", "", Value::Path, "PATH|-", "full",
              N_("Write the picture to PATH, a new .png or .jpg file (an existing file is never overwritten), or with - "
              "to standard output as PNG. No notification is shown."),
              "", "<file>"},
    OptionRow{"--copy", "", Value::None, "", "last", N_("Put the area on the clipboard (the default)."), "last-output"},
    OptionRow{"--save", "", Value::None, "", "last", N_("Save the area into the save folder."), "last-output"},
    OptionRow{"--help", "-h", Value::None, "", "*", N_("Print this help and exit.")},
    OptionRow{"--version", "", Value::None, "", "*", N_("Print the version and exit.")},
    OptionRow{"--print-man-page", "", Value::None, "", "", "", "", "", true},
    OptionRow{"--print-bash-completion", "", Value::None, "", "", "", "", "", true},
};

struct Example {
  std::string_view command;
  std::string_view what;
};

constexpr std::array kExamples = {
    Example{"kelvo shot", N_("open the editor, for a desktop key binding")},
    Example{"kelvo shot --delay 3", N_("open the editor after a three-second countdown")},
    Example{"kelvo full --output ~/screen.png", N_("save the monitor under the pointer as ~/screen.png")},
    Example{"kelvo full --monitor all --output - | wc -c", N_("the whole desktop as PNG on standard output")},
    Example{"kelvo window", N_("open the editor with the window under the pointer selected")},
    Example{"kelvo last --save", N_("save the same area of the screen again")},
};

struct FileRow {
  std::string_view path;
  std::string_view what;
};

// Where Kelvo keeps things, for the manual page.
constexpr std::array kFiles = {
    FileRow{"$XDG_CONFIG_HOME/com.maelwick.kelvo/settings.json",
            "The settings (XDG_CONFIG_HOME is ~/.config when unset)."},
    FileRow{"$XDG_STATE_HOME/com.maelwick.kelvo/kelvo-error.log",
            "One record for each failure that ended Kelvo or one of its threads (XDG_STATE_HOME is "
            "~/.local/state when unset). Readable by this user only."},
    FileRow{"$XDG_STATE_HOME/com.maelwick.kelvo/runtime-folder",
            "Without a session bus and without XDG_RUNTIME_DIR: names the private folder under the temporary "
            "folder, made with a random name, that holds the lock and the socket through which a later start "
            "reaches the running Kelvo."},
};

// Each text, translated or not, has to begin with one digit and two spaces: man_page cuts the
// English one after them, and help_text indents wrapped lines by 5, its own two spaces plus these
// three characters.
constexpr std::string_view kExitStatus[] = {
    N_("0  done; what was done (a saved file's path, for example) is printed on standard output"),
    N_("1  it failed; the reason is one line on standard error"),
    N_("2  the command line is wrong; the usage follows the reason on standard error"),
};

// An empty command means that none has been read. The list is compared word by word, so a part of
// a name does not match. With "shot full window" and "full", the first round compares "shot" and
// cuts it off, and the second matches.
bool takes(const OptionRow& row, std::string_view command) {
  if (row.commands == "*") return true;
  if (row.commands.empty()) return command.empty();
  if (command.empty()) return false;
  std::string_view list = row.commands;
  while (!list.empty()) {
    auto space = list.find(' ');
    if (list.substr(0, space) == command) return true;
    if (space == std::string_view::npos) break;
    list.remove_prefix(space + 1);
  }
  return false;
}

// Matches whole names, so a shortened "--del" finds nothing, and finds hidden rows as well. The
// pointer leads into kOptions and stays valid for the whole run; null means an unknown option.
const OptionRow* find_option(std::string_view name) {
  for (auto& row : kOptions)
    if (row.name == name || (!row.short_name.empty() && row.short_name == name)) return &row;
  return nullptr;
}

bool is_command(std::string_view name) {
  return std::ranges::any_of(kCommands, [&](auto& c) { return c.name == name; });
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::unexpected<CliError> usage_error(std::string text) { return std::unexpected(CliError{2, "kelvo: " + text}); }
std::unexpected<CliError> value_error(std::string text) { return std::unexpected(CliError{1, "kelvo: " + text}); }

// False for empty text, so the number conversions that rely on it have digits to read. Keeping the
// length within range is up to the callers.
bool all_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// Seconds as digits with an optional fraction, to the millisecond (finer digits are dropped).
std::expected<uint64_t, CliError> read_delay(std::string_view text) {
  // The sign is set aside so that "-3" passes the number check and gets the message about negative
  // values, while "-x" is told that it is no number.
  std::string_view number = text.starts_with('-') ? text.substr(1) : text;
  auto dot = number.find('.');
  std::string_view whole = number.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? ""sv : number.substr(dot + 1);
  // A dot needs digits on both sides: "0.5" passes, ".5" and "5." do not.
  bool numeric = all_digits(whole) && (dot == std::string_view::npos || all_digits(fraction));
  if (!numeric)
    return value_error(fill(_("--delay takes a number of seconds, not {value}."), {{"value", quoted(text)}}));
  if (text.starts_with('-'))
    return value_error(fill(_("--delay cannot be negative: {value}."), {{"value", quoted(text)}}));
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  uint64_t ms = 0;
  // A longer number is refused below in any case, and converting it could make std::stoull throw.
  // Leading zeros are gone by now, so "00003" counts as one digit.
  if (whole.size() <= 4) ms = std::stoull(std::string(whole)) * 1000;
  // Cut or padded to three digits, the fraction reads as milliseconds: "5" becomes "500" and
  // "1239" becomes "123". So "1.5" gives 1000 + 500 = 1500.
  std::string millis(fraction.substr(0, 3));
  millis.resize(3, '0');
  ms += std::stoull(millis);
  if (whole.size() > 4 || ms > kMaxDelaySeconds * 1000)
    return value_error("--delay is at most " + std::to_string(kMaxDelaySeconds) + " seconds, not " + quoted(text) +
                       ".");
  return ms;
}

// Checks the form of the text only; whether monitor N exists is not looked up here. "007" is read
// as 7.
std::expected<MonitorPick, CliError> read_monitor(std::string_view text) {
  if (text == "pointer") return MonitorPick{MonitorPick::Pointer, 0};
  if (text == "all") return MonitorPick{MonitorPick::All, 0};
  if (!all_digits(text))
    return value_error(
        fill(_("--monitor takes pointer, all or a monitor number from 0, not {value}."), {{"value", quoted(text)}}));
  // Nine digits fit; a longer number names no monitor any desktop has.
  if (text.size() > 9) return value_error(fill(_("There is no monitor {number}."), {{"number", text}}));
  return MonitorPick{MonitorPick::Index, uint32_t(std::stoul(std::string(text)))};
}

std::expected<std::string, CliError> read_output(std::string_view text) {
  if (text == "-") return std::string(text);
  if (text.empty()) return value_error(_("--output takes a file name, or - for standard output."));
  if (is_picture_file_name(text)) return std::string(text);
  return value_error(fill(_("--output takes a .png or .jpg file name, or - for standard output, not {value}."),
                          {{"value", quoted(text)}}));
}

// "--copy and --save": the options of one group.
std::string group_names(std::string_view group) {
  std::string names;
  for (auto& row : kOptions)
    if (row.group == group) names += (names.empty() ? "" : " and ") + std::string(row.name);
  return names;
}

// The synopsis line of one sub-command ("" for the program itself), from the table.
std::string synopsis(std::string_view command) {
  std::string line = command.empty() ? "kelvo" : "kelvo " + std::string(command);
  // A group is printed whole when its first row comes up, and the set makes its later rows be
  // skipped. For last, --copy adds " [--copy|--save]" and --save adds nothing.
  std::set<std::string_view> groups_done;
  for (auto& row : kOptions) {
    if (row.hidden || row.commands == "*" || !takes(row, command)) continue;
    if (!row.group.empty()) {
      if (!groups_done.insert(row.group).second) continue;
      std::string alternatives;
      for (auto& other : kOptions)
        if (other.group == row.group) alternatives += (alternatives.empty() ? "" : "|") + std::string(other.name);
      line += " [" + alternatives + "]";
      continue;
    }
    line += " [" + std::string(row.name);
    if (row.value != Value::None) line += " " + std::string(row.value_name);
    line += "]";
  }
  return line;
}

std::vector<std::string> synopses() {
  std::vector<std::string> lines{synopsis("")};
  for (auto& c : kCommands) lines.push_back(synopsis(c.name));
  // Written by hand, because synopsis skips the rows marked "*": a new option of that kind does
  // not appear in the usage by itself.
  lines.push_back("kelvo --help | --version");
  return lines;
}

std::string option_label(const OptionRow& row) {
  std::string label;
  if (!row.short_name.empty()) label = std::string(row.short_name) + ", ";
  label += row.name;
  if (row.value != Value::None) label += " " + std::string(row.value_name);
  return label;
}

// Where an option may stand, as help says it.
std::string option_scope(const OptionRow& row) {
  if (row.commands == "*") return "";
  if (row.commands.empty()) return "Without a command. ";
  std::string out;
  for (char c : row.commands) out += c == ' ' ? std::string(", ") : std::string(1, c);
  return "With " + out + ". ";
}

// The same in the user's language, for help (the manual page stays in English).
std::string translated_scope(const OptionRow& row) {
  if (row.commands == "*") return "";
  if (row.commands.empty()) return std::string(_("Without a command.")) + " ";
  std::string list;
  for (char c : row.commands) list += c == ' ' ? std::string(", ") : std::string(1, c);
  return fill(_("With {commands}."), {{"commands", list}}) + " ";
}

// Columns a text takes in a terminal, near enough: its characters, not its UTF-8 bytes.
std::size_t columns(std::string_view text) {
  // UTF-8 continuation bytes have the top bits 10, so leaving them out counts each character once:
  // "é" is two bytes but one column.
  return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

// Words wrapped to `width` columns, starting at `column`; later lines are indented by `indent`.
std::string wrap(std::string_view text, std::size_t column, std::size_t indent, std::size_t width = 79) {
  std::string out;
  bool line_empty = true;
  while (!text.empty()) {
    auto space = text.find(' ');
    std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? ""sv : text.substr(space + 1);
    // The 1 is the space before the word. At column 74 a four-letter word ends at 79 and stays,
    // while a five-letter one moves to the next line. The first word of a line is placed without
    // this test, so an overlong word sticks out instead of being split.
    if (!line_empty && column + 1 + columns(word) > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      line_empty = true;
    }
    // Two spaces in a row give an empty word that still adds its space, so "0  done" keeps its
    // gap.
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += columns(word);
    line_empty = false;
  }
  return out;
}

// Text for roff: backslashes and hyphens escaped, no line starting with a control character.
std::string roff(std::string_view text) {
  // Meant for plain text of a single line: font codes already in it would have their backslashes
  // escaped and show up as text, and only the very first character is checked for a control
  // character.
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

}  // namespace

std::expected<CommandLine, CliError> parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  std::string command;
  std::set<std::string_view> seen;
  std::set<std::string_view> groups;
  // Set by an option that stands only without a command. A command after it is then an unexpected
  // argument, as in "kelvo --hidden shot".
  bool top_level_option = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // An empty argument or a lone "-" counts as a word, not an option. The "-" in "--output -"
    // does not get here, because the option takes it along below.
    if (arg.size() < 2 || arg[0] != '-') {
      if (command.empty() && !top_level_option && is_command(arg)) {
        command = arg;
        continue;
      }
      if (command.empty() && !top_level_option)
        return usage_error(fill(_("unknown command {value}."), {{"value", quoted(arg)}}));
      return usage_error(fill(_("unexpected argument {value}."), {{"value", quoted(arg)}}));
    }

    std::string_view name = arg;
    // Optional, so that "--delay=" with its empty value differs from "--delay", whose value is the
    // next argument.
    std::optional<std::string_view> inline_value;
    if (arg.starts_with("--")) {
      // The first equals sign splits, so "--output=a=b.png" has the value "a=b.png".
      if (auto equals = arg.find('='); equals != std::string_view::npos) {
        name = arg.substr(0, equals);
        inline_value = arg.substr(equals + 1);
      }
    }
    const OptionRow* row = find_option(name);
    if (!row) return usage_error(fill(_("unknown option {value}."), {{"value", quoted(name)}}));
    // Judged by the command read so far: "kelvo --delay 3 shot" is refused, since no command is
    // known yet at --delay.
    if (!takes(*row, command)) {
      if (command.empty())
        return usage_error(
            fill(_("{option} goes after a command: {commands}."), {{"option", name}, {"commands", row->commands}}));
      return usage_error(fill(_("{option} does not go with {command}."), {{"option", name}, {"command", command}}));
    }
    if (!seen.insert(row->name).second) return usage_error(fill(_("{option} is given twice."), {{"option", name}}));
    if (!row->group.empty() && !groups.insert(row->group).second)
      return usage_error(fill(_("{options} exclude each other."), {{"options", group_names(row->group)}}));
    if (row->commands.empty()) top_level_option = true;

    std::string_view value;
    if (row->value != Value::None) {
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, so "--delay -3" reaches read_delay,
        // which explains the minus sign. Advancing i keeps the loop from reading the value again
        // as an argument.
        value = args[++i];
      } else {
        return usage_error(fill(_("{option} needs a value: {value}."), {{"option", name}, {"value", row->value_name}}));
      }
    } else if (inline_value) {
      return usage_error(fill(_("{option} takes no value."), {{"option", name}}));
    }

    // Help and version end the walk at once: what follows is not checked, though a mistake before
    // them is still reported.
    if (row->name == "--help") {
      line.action = CliAction::Help;
      return line;
    }
    if (row->name == "--version") {
      line.action = CliAction::Version;
      return line;
    }
    // The print options do not end the walk, so when both are given the later one decides.
    if (row->name == "--print-man-page") line.action = CliAction::PrintManPage;
    if (row->name == "--print-bash-completion") line.action = CliAction::PrintBashCompletion;
    if (row->name == "--hidden") line.hidden = true;
    // --copy sets nothing; its group only keeps it from standing beside --save.
    if (row->name == "--save") line.request.save = true;
    if (row->value == Value::Seconds) {
      auto delay = read_delay(value);
      if (!delay) return std::unexpected(delay.error());
      line.request.delay_ms = *delay;
    }
    if (row->value == Value::Monitor) {
      auto monitor = read_monitor(value);
      if (!monitor) return std::unexpected(monitor.error());
      line.request.monitor = *monitor;
    }
    if (row->value == Value::Path) {
      auto output = read_output(value);
      if (!output) return std::unexpected(output.error());
      line.request.output = *output;
    }
  }

  // This replaces no action but the default: takes refuses the print options after a command, and
  // top_level_option refuses a command after them.
  if (!command.empty()) {
    line.action = CliAction::Request;
    line.request.command = command;
  }
  return line;
}

std::string usage_text() {
  const std::string label = std::string(_("Usage:")) + " ";
  // Measured in characters, not bytes, so the lines stay aligned under a translated label. "Usage:
  // " gives seven spaces.
  const std::string indent(columns(label), ' ');
  std::string out;
  bool first = true;
  for (auto& s : synopses()) {
    out += (first ? label : indent) + s + "\n";
    first = false;
  }
  return out;
}

std::string version_text() { return std::string("kelvo ") + KELVO_VERSION + "\n"; }

std::string help_text() {
  std::string out = wrap(_("Kelvo takes screenshots. Without a command it starts, or brings the running Kelvo "
                           "forward. Each command is handed to the running Kelvo (started hidden first when "
                           "needed); kelvo waits for the outcome."),
                         0, 0) +
                    "\n\n";
  out += usage_text();
  out += std::string("\n") + _("Commands:") + "\n";
  for (auto& c : kCommands) {
    std::string head = "  " + std::string(c.name);
    // Pads to column 12 but keeps at least two spaces after a longer name: "  shot" grows from 6
    // to 12. A head that went past 12 would shift only its first line. The options below do the
    // same with 28.
    head.resize(std::max<std::size_t>(head.size() + 2, 12), ' ');
    out += head + wrap(_(c.summary.data()), head.size(), 12) + "\n";
  }
  out += std::string("\n") + _("Options:") + "\n";
  for (auto& row : kOptions) {
    if (row.hidden) continue;
    std::string head = "  " + option_label(row);
    head.resize(std::max<std::size_t>(head.size() + 2, 28), ' ');
    out += head + wrap(translated_scope(row) + _(row.help.data()), head.size(), 28) + "\n";
  }
  out += std::string("\n") + _("Examples:") + "\n";
  for (auto& e : kExamples) out += "  " + std::string(e.command) + "\n      " + _(e.what.data()) + "\n";
  out += std::string("\n") + _("Exit status:") + "\n";
  for (auto& s : kExitStatus) out += "  " + wrap(_(s.data()), 2, 5) + "\n";
  return out;
}

std::string man_page() {
  std::string out;
  out += ".TH KELVO 1 \"\" \"Kelvo " KELVO_VERSION "\" \"User Commands\"\n";
  out += ".SH NAME\nkelvo \\- take screenshots from the tray, a shortcut or the command line\n";
  // .nf stops roff from joining lines, so each synopsis keeps its own; .fi turns joining on again
  // for the text that follows.
  out += ".SH SYNOPSIS\n.nf\n";
  for (auto& s : synopses()) out += roff(s) + "\n";
  out += ".fi\n";
  out +=
      ".SH DESCRIPTION\n"
      "Kelvo waits next to the clock and takes screenshots. Without a command,\n.B kelvo\n"
      "starts it, or brings the running Kelvo's window forward. Each command is handed to the running\n"
      "Kelvo, which is started hidden first when needed, and\n.B kelvo\n"
      "waits for the outcome, prints it and exits. Bind a command such as\n.B kelvo shot\n"
      "to a key in the desktop's keyboard settings to take screenshots where global shortcuts are not\n"
      "available.\n";
  out += ".SH COMMANDS\n";
  for (auto& c : kCommands) out += ".TP\n.B " + std::string(c.name) + "\n" + roff(c.summary) + "\n";
  out += ".SH OPTIONS\n";
  for (auto& row : kOptions) {
    if (row.hidden) continue;
    out += ".TP\n";
    std::string label;
    if (!row.short_name.empty()) label = "\\fB" + roff(row.short_name) + "\\fR, ";
    // Each part goes through roff by itself and the font codes are added around it, since roff
    // would escape their backslashes.
    label += "\\fB" + roff(row.name) + "\\fR";
    if (row.value != Value::None) label += " \\fI" + roff(row.value_name) + "\\fR";
    out += label + "\n" + roff(option_scope(row) + std::string(row.help)) + "\n";
  }
  out += ".SH EXIT STATUS\n";
  for (auto& s : kExitStatus) out += ".TP\n.B " + std::string(s.substr(0, 1)) + "\n" + roff(s.substr(3)) + "\n";
  out += ".SH EXAMPLES\n";
  for (auto& e : kExamples) out += ".TP\n.B " + roff(e.command) + "\n" + roff(e.what) + "\n";
  out += ".SH FILES\n";
  for (auto& [path, what] : kFiles) out += ".TP\n.I " + roff(path) + "\n" + roff(what) + "\n";
  return out;
}

std::string bash_completion() {
  // The script searches the words before the cursor for the first command name. If the previous
  // word is an option with a value, it offers values and returns; otherwise it offers the words
  // that fit the command, or the commands themselves when there is none yet.
  std::string out =
      "# bash completion for kelvo, written by kelvo --print-bash-completion\n"
      "_kelvo() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= i\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case ${COMP_WORDS[i]} in\n      ";
  bool first = true;
  for (auto& c : kCommands) {
    out += (first ? "" : "|") + std::string(c.name);
    first = false;
  }
  out += ") command=${COMP_WORDS[i]}; break ;;\n    esac\n  done\n  case $prev in\n";
  for (auto& row : kOptions) {
    if (row.hidden || row.value == Value::None) continue;
    out += "    " + std::string(row.name) + ")";
    if (row.completions == "<file>")
      out += " compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    else
      out += " COMPREPLY=($(compgen -W \"" + std::string(row.completions) + "\" -- \"$cur\")); return ;;\n";
  }
  out += "  esac\n  local words\n  case $command in\n";
  auto words_for = [](std::string_view command) {
    std::string words;
    if (command.empty())
      for (auto& c : kCommands) words += std::string(c.name) + " ";
    for (auto& row : kOptions)
      if (!row.hidden && takes(row, command)) words += std::string(row.name) + " ";
    // Drops the trailing space. The string cannot be empty here, because --help and --version go
    // with every command.
    words.pop_back();
    return words;
  };
  out += "    \"\") words=\"" + words_for("") + "\" ;;\n";
  for (auto& c : kCommands) out += "    " + std::string(c.name) + ") words=\"" + words_for(c.name) + "\" ;;\n";
  out += "  esac\n  COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n}\ncomplete -F _kelvo kelvo\n";
  return out;
}

}  // namespace kelvo
