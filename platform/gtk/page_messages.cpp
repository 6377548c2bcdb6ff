/*
 * Turns the JSON text a page posts into a checked command or event, and turns answers and names
 * back into JSON text. Both readers go through one helper that accepts nothing but a JSON object,
 * then pick out the fields they need. A refused command comes back without a reason; a refused
 * event carries one, which take_event prints.
 */
#include "platform/gtk/page_messages.h"

#include <cstdio>
#include <functional>

#include "base/strict_json.h"
#include "base/utf8_text.h"
#include "platform/gtk/page_addresses.h"

namespace kelvo::gtk {
namespace {

Result<nlohmann::json> json_object(const char* text) {
  if (!text) return fail("no text");
  auto parsed = parse_page_json(text);
  if (!parsed) return fail(parsed.error());
  if (!parsed->is_object()) return fail("not an object");
  return parsed;
}

// Bytes that are not UTF-8 become U+FFFD; with the library's default handler dump would throw.
constexpr auto kReplace = nlohmann::json::error_handler_t::replace;

}  // namespace

std::optional<CommandCall> command_from_text(const char* text, const std::string& window) {
  auto message = json_object(text);
  if (!message) return std::nullopt;
  auto name = message->find("name");
  if (name == message->end() || !name->is_string()) return std::nullopt;
  CommandCall call;
  call.name = name->get<std::string>();
  call.window = window;
  // Missing and null args both leave call.args as CommandCall made it; a value of another type is
  // passed on unchecked.
  if (auto args = message->find("args"); args != message->end() && !args->is_null()) call.args = std::move(*args);
  return call;
}

Result<PageEvent> event_from_text(const char* text) {
  auto message = json_object(text);
  if (!message) return fail(message.error());
  auto event = message->find("event");
  if (event == message->end() || !event->is_string()) return fail("no event name");
  auto name = event->get<std::string>();
  // Pages may talk to each other ("claim"); the native side's own events are not theirs to send.
  if (!valid_event_name(name) || name == "view" || name == "shot" || name == "shot-end")
    return fail("a page may not send the event " + json_string_text(name));
  // An event without a payload is still valid and gets JSON null.
  return PageEvent{name, message->value("payload", nlohmann::json())};
}

void take_event(const char* text, const std::function<void(PageEvent&)>& deliver) {
  auto event = event_from_text(text);
  if (!event) {
    std::fprintf(stderr, "kelvo: a page event was dropped: %s\n", valid_utf8(event.error()).c_str());
    return;
  }
  deliver(*event);
}

std::string answer_text(const nlohmann::ordered_json& answer) { return answer.dump(-1, ' ', false, kReplace); }

std::string json_string_text(const std::string& text) { return nlohmann::json(text).dump(-1, ' ', false, kReplace); }

}  // namespace kelvo::gtk
