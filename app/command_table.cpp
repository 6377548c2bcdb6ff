/*
 * Stores the command rows by name and gives handlers typed access to their arguments and
 * ready-made replies. The subsystems' add functions fill the table once; afterwards
 * command_table() hands it out as const, so looking up a row needs no lock.
 */
#include "app/command_table.h"

#include <stdexcept>

#include "settings/settings_file.h"

namespace kelvo {

bool Request::flag(std::string_view key) const { return value(key).get<bool>(); }

std::string Request::text(std::string_view key) const { return value(key).get<std::string>(); }

// at() throws for a missing key, so handlers should ask just for arguments their row declares.
const nlohmann::json& Request::value(std::string_view key) const { return call.args.at(std::string(key)); }

Settings Request::settings(std::string_view key) const { return settings_from_json(value(key)).value(); }

void CommandTable::add(CommandRow row) {
  // Copied first: the row may already be moved from when the error text needs the name.
  std::string name = row.name;
  if (!rows_.emplace(name, std::move(row)).second) throw std::logic_error("command added twice: " + name);
}

const CommandRow* CommandTable::find(std::string_view name) const {
  auto it = rows_.find(name);
  return it == rows_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (auto& [name, row] : rows_) out.push_back(name);
  return out;
}

CommandReply reply(Result<void> result) {
  if (!result) return CommandError{result.error()};
  return nlohmann::json(nullptr);
}

CommandReply reply(Result<nlohmann::json> result) {
  if (!result) return CommandError{result.error()};
  return std::move(*result);
}

CommandReply reply(Result<nlohmann::ordered_json> result) {
  if (!result) return CommandError{result.error()};
  return std::move(*result);
}

CommandReply error_reply(std::string text) { return CommandError{std::move(text)}; }

CommandTable build_command_table() {
  CommandTable table;
  add_window_commands(table);
  add_settings_commands(table);
  add_hotkey_commands(table);
  add_shot_commands(table);
  add_output_commands(table);
  return table;
}

const CommandTable& command_table() {
  // Built on the first call; other threads arriving meanwhile wait until it is complete.
  static const CommandTable table = build_command_table();
  return table;
}

}  // namespace kelvo
