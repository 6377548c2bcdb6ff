#pragma once
// What a page sends, as the JSON text it arrives in, whichever road it took: a command
// {"name", "args"} or an event {"event", "payload"}.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/command.h"

namespace kelvo::gtk {

// The command a page of the window `window` calls; nothing when the text is no command.
std::optional<CommandCall> command_from_text(const char* text, const std::string& window);

struct PageEvent {
  std::string name;
  nlohmann::json payload;
};

// An event a page may send; nothing when the text is none, or names an event that only the
// native side sends.
std::optional<PageEvent> event_from_text(const char* text);

// A command's JSON answer as the text the bridge parses back, so every JSON value arrives unchanged.
std::string answer_text(const nlohmann::ordered_json& answer);

}  // namespace kelvo::gtk
