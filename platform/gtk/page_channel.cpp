#include "platform/gtk/page_channel.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "base/utf8_text.h"
#include "base/language.h"
#include "platform/gtk/page_addresses.h"
#include "platform/gtk/page_catalogue.h"
#include "platform/gtk/page_messages.h"
#include "platform/gtk/top_frame_key.h"

namespace kelvo::gtk {
namespace {

struct Channel {
  std::string label;
  std::string key;  // top_frame_key.h
  CallSink calls;
  EventSink events;
};

// The message's text; null when it is no string.
GCharPtr message_text(JSCValue* value) {
  return GCharPtr(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
}

// The JSON text of a message that the top frame of a Kelvo page posted; nothing from any
// other frame. The one place this road decides where a message came from.
std::optional<std::string> from_top_frame(const Channel& channel, JSCValue* value) {
  GCharPtr text = message_text(value);
  auto rest = text_after_key(text.get(), channel.key);
  if (!rest) return std::nullopt;
  return std::string(*rest);
}

constexpr const char* kChannelData = "kelvo-channel";

// KELVO_TEST_PAGE_SCRIPT names a script file that end-to-end tests run in every frame of every
// page once it has loaded, as a developer runs script in the inspector (KELVO_DEVTOOLS).
void add_test_script(WebKitUserContentManager* manager) {
  const char* path = g_getenv("KELVO_TEST_PAGE_SCRIPT");
  if (!path) return;
  gchar* raw = nullptr;
  GError* raw_error = nullptr;
  if (!g_file_get_contents(path, &raw, nullptr, &raw_error)) {
    GErrorPtr error(raw_error);
    g_warning("Cannot read KELVO_TEST_PAGE_SCRIPT: %s", error_text(error.get()).c_str());
    return;
  }
  GCharPtr text(raw);
  WebKitUserScript* script = webkit_user_script_new(text.get(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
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
    webkit_script_message_reply_return_error_message(holder.reply, valid_utf8(error->text).c_str());
  } else {
    std::string text = "Command " + valid_utf8(command) + " answers with raw bytes; call it with invokeBytes.";
    webkit_script_message_reply_return_error_message(holder.reply, text.c_str());
  }
}

gboolean on_command(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  auto text = from_top_frame(*channel, value);
  if (!text) {
    webkit_script_message_reply_return_error_message(reply, kNotFromTopFrame);
    return TRUE;
  }
  auto call = command_from_text(text->c_str(), channel->label);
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
  auto text = from_top_frame(*channel, value);
  if (!text) {
    std::fprintf(stderr, "kelvo: a page event was dropped: %s\n", kNotFromTopFrame);
    return TRUE;
  }
  take_event(text->c_str(), [channel](PageEvent& event) { channel->events(event.name, event.payload); });
  return TRUE;
}

}  // namespace

std::optional<std::string> top_frame_key_of(WebKitWebView* view) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  auto* channel = manager ? static_cast<Channel*>(g_object_get_data(G_OBJECT(manager), kChannelData)) : nullptr;
  if (!channel) return std::nullopt;
  return channel->key;
}

GObjectPtr<WebKitUserContentManager> make_page_channel(const std::string& label, CallSink calls, EventSink events) {
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  auto* channel = new Channel{label, new_top_frame_key(), std::move(calls), std::move(events)};
  g_object_set_data_full(G_OBJECT(manager.get()), kChannelData, channel,
                         [](gpointer p) { delete static_cast<Channel*>(p); });

  // Only the top frame of a kelvo://app page learns its label and the key; it also gets the
  // texts of the user's language.
  std::string script = top_frame_script(label, channel->key) + page_catalogue_script(ui_language());
  const char* app_pages[] = {kAppPagesPattern, nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, app_pages, nullptr);
  webkit_user_content_manager_add_script(manager.get(), user_script);
  webkit_user_script_unref(user_script);
  add_test_script(manager.get());

  std::string command_signal = std::string("script-message-with-reply-received::") + kCommandHandler;
  std::string event_signal = std::string("script-message-with-reply-received::") + kEventHandler;
  g_signal_connect(manager.get(), command_signal.c_str(), G_CALLBACK(on_command), channel);
  g_signal_connect(manager.get(), event_signal.c_str(), G_CALLBACK(on_event), channel);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), kCommandHandler, nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), kEventHandler, nullptr);
  return manager;
}

}  // namespace kelvo::gtk
