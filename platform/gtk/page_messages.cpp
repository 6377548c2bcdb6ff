#include "platform/gtk/page_messages.h"

#include "platform/gtk/page_addresses.h"

namespace kelvo::gtk {
namespace {

std::optional<nlohmann::json> json_object(const char* text) {
  if (!text) return std::nullopt;
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

std::optional<CommandCall> command_from_text(const char* text, const std::string& window) {
  auto message = json_object(text);
  if (!message) return std::nullopt;
  auto name = message->find("name");
  if (name == message->end() || !name->is_string()) return std::nullopt;
  CommandCall call;
  call.name = name->get<std::string>();
  call.window = window;
  if (auto args = message->find("args"); args != message->end() && !args->is_null()) call.args = *args;
  return call;
}

std::optional<PageEvent> event_from_text(const char* text) {
  auto message = json_object(text);
  if (!message) return std::nullopt;
  auto event = message->find("event");
  if (event == message->end() || !event->is_string()) return std::nullopt;
  auto name = event->get<std::string>();
  // Pages may talk to each other ("claim"); the native side's own events are not theirs to send.
  if (!valid_event_name(name) || name == "view" || name == "shot" || name == "shot-end") return std::nullopt;
  return PageEvent{name, message->value("payload", nlohmann::json())};
}

std::string answer_text(const nlohmann::ordered_json& answer) {
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kelvo::gtk
