#pragma once
// What a page sends, as the JSON text it arrives in, whichever road it took: a command
// {"name", "args"} or an event {"event", "payload"}. The text is read depth-limited
// (base/strict_json.h): a value nested deeper is refused before it is built.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/command.h"
#include "base/result.h"

namespace kelvo::gtk {

// The command a page of the window `window` calls; nothing when the text is no command.
std::optional<CommandCall> command_from_text(const char* text, const std::string& window);

struct PageEvent {
  std::string name;
  nlohmann::json payload;
};

// An event a page may send; why not when the text is none, or names an event that only the
// native side sends.
Result<PageEvent> event_from_text(const char* text);

// Hands the event in `text` to `deliver`, or drops it with one line on standard error.
void take_event(const char* text, const std::function<void(PageEvent&)>& deliver);

// A command's JSON answer as the text the bridge parses back, so every JSON value arrives unchanged.
std::string answer_text(const nlohmann::ordered_json& answer);

// A JSON string holding text that may come from a page (a command name that is no UTF-8, say).
std::string json_string_text(const std::string& text);

}  // namespace kelvo::gtk
