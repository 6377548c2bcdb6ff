#pragma once
// The command table: one row per command with its name, the arguments read before it runs,
// the thread it runs on, and whether only an editor window may call it. Each subsystem adds
// its rows in its own add_*_commands function; build_command_table() calls them all.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/command.h"
#include "base/result.h"
#include "app/shared.h"

namespace kelvo {

// How one JSON argument is checked before the command runs.
enum class ArgKind {
  boolean,   // true or false
  text,      // a string
  any,       // any JSON value, kept as it is
  settings,  // a Settings record by the settings reading rules
  selection, // the editor's selection record (capture/selection_record.h)
};

struct ArgRule {
  std::string key;
  ArgKind kind;
};

enum class RunsOn { main_thread, background };

// What a command sees: the app, the call it came from (owned, so background work may keep
// it), and for editor-only commands the editor's monitor index.
struct Request {
  App& app;
  CommandCall call;
  std::optional<uint64_t> editor;

  // Typed access to arguments the row declared; their shape was checked already.
  bool flag(std::string_view key) const;
  std::string text(std::string_view key) const;
  const nlohmann::json& value(std::string_view key) const;
  Settings settings(std::string_view key) const;
};

using Handler = std::function<CommandReply(Request&)>;

struct CommandRow {
  std::string name;
  std::vector<ArgRule> args;  // read in this order; the first failure is the answer
  RunsOn runs_on = RunsOn::main_thread;
  bool editor_only = false;
  Handler run;
};

class CommandTable {
 public:
  // A name may be added once; a second row with the same name is a programming error.
  void add(CommandRow row);
  const CommandRow* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, CommandRow, std::less<>> rows_;
};

// Answers for handlers: null on success, or the error text.
CommandReply reply(Result<void> result);
CommandReply reply(Result<nlohmann::json> result);
CommandReply reply(Result<nlohmann::ordered_json> result);
CommandReply error_reply(std::string text);

// Every subsystem's rows, each defined in its own folder. A subsystem that lands its rows
// adds its one call to build_command_table() in app/command_table.cpp.
void add_window_commands(CommandTable& table);    // app/window_commands.cpp
void add_settings_commands(CommandTable& table);  // settings/: "get_state", "save_settings", "set_autostart"
void add_hotkey_commands(CommandTable& table);    // hotkeys/: "pause_hotkeys", "shortcut_taken", "set_up_desktop_shortcuts", "allow_screenshots"
void add_shot_commands(CommandTable& table);      // capture/: "take_shot", "shot_info", "shot_pixels", ...
void add_output_commands(CommandTable& table);    // output/: "copy_shot", "copy_area", "pin_shot", "save_shot"

// The table of every command the program answers, built once.
CommandTable build_command_table();
const CommandTable& command_table();

}  // namespace kelvo
