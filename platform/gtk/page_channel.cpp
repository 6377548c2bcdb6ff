#include "platform/gtk/page_channel.h"

#include <memory>

#include "platform/gtk/page_addresses.h"
#include "platform/gtk/page_messages.h"

namespace kelvo::gtk {
namespace {

struct Channel {
  std::string label;
  CallSink calls;
  EventSink events;
};

// The message's JSON text; null when it is no string.
GCharPtr message_text(JSCValue* value) {
  return GCharPtr(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
}

// Replies are built in a context of our own: the one a message arrives in belongs to WebKit and
// is torn down behind our back, taking any value made in it along (a crash on the next unref).
JSCContext* reply_context() {
  static JSCContext* context = jsc_context_new();
  return context;
}

// Holds one reference on a reply until the answer is sent. Not copyable: a copy would give
// the reference back twice, and WebKit answers "undefined" the moment the count reaches zero.
class ReplyHolder {
 public:
  explicit ReplyHolder(WebKitScriptMessageReply* reply) : reply(webkit_script_message_reply_ref(reply)) {}
  ReplyHolder(const ReplyHolder&) = delete;
  ReplyHolder& operator=(const ReplyHolder&) = delete;
  ~ReplyHolder() { webkit_script_message_reply_unref(reply); }
  WebKitScriptMessageReply* const reply;
};

void deliver(ReplyHolder& holder, const std::string& command, CommandReply answer) {
  if (auto* json = std::get_if<nlohmann::ordered_json>(&answer)) {
    // Sent as JSON text; the bridge parses it, so every JSON value arrives unchanged.
    GObjectPtr<JSCValue> value(jsc_value_new_string(reply_context(), answer_text(*json).c_str()));
    webkit_script_message_reply_return_value(holder.reply, value.get());
  } else if (auto* error = std::get_if<CommandError>(&answer)) {
    webkit_script_message_reply_return_error_message(holder.reply, error->text.c_str());
  } else {
    std::string text = "Command " + command + " answers with raw bytes; call it with invokeBytes.";
    webkit_script_message_reply_return_error_message(holder.reply, text.c_str());
  }
}

gboolean on_command(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  auto call = command_from_text(message_text(value).get(), channel->label);
  if (!call) {
    webkit_script_message_reply_return_error_message(reply, "Malformed command call.");
    return TRUE;
  }
  auto holder = std::make_shared<ReplyHolder>(reply);
  std::string name = call->name;
  channel->calls(std::move(*call), answer_on_main(name, [holder, name](CommandReply answer) {
                   deliver(*holder, name, std::move(answer));
                 }));
  return TRUE;
}

gboolean on_event(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply*, gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  if (auto event = event_from_text(message_text(value).get())) channel->events(event->name, event->payload);
  return TRUE;
}

}  // namespace

GObjectPtr<WebKitUserContentManager> make_page_channel(const std::string& label, CallSink calls, EventSink events) {
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  auto* channel = new Channel{label, std::move(calls), std::move(events)};
  g_object_set_data_full(G_OBJECT(manager.get()), "kelvo-channel", channel,
                         [](gpointer p) { delete static_cast<Channel*>(p); });

  std::string script = "window.__kelvoLabel = " + js_string(label) + ";";
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager.get(), user_script);
  webkit_user_script_unref(user_script);

  std::string command_signal = std::string("script-message-with-reply-received::") + kCommandHandler;
  std::string event_signal = std::string("script-message-with-reply-received::") + kEventHandler;
  g_signal_connect(manager.get(), command_signal.c_str(), G_CALLBACK(on_command), channel);
  g_signal_connect(manager.get(), event_signal.c_str(), G_CALLBACK(on_event), channel);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), kCommandHandler, nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), kEventHandler, nullptr);
  return manager;
}

}  // namespace kelvo::gtk
