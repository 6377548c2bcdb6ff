#include "platform/gtk/extension_channel.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include <gio/gunixfdlist.h>

#include "base/result.h"
#include "base/strict_json.h"
#include "platform/gtk/body_fd.h"
#include "platform/gtk/glib_holders.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/page_addresses.h"
#include "platform/gtk/page_messages.h"
#include "platform/gtk/top_frame_key.h"

namespace kelvo {
namespace {

constexpr const char* kRequest = "kelvo-bytes";
constexpr const char* kSend = "kelvo-send";
constexpr const char* kInvoke = "kelvo-invoke";
constexpr const char* kEmit = "kelvo-emit";

struct Channel {
  std::string label;
  gtk::CallSink calls;
  gtk::EventSink events;
  gtk::BodyLimit body_limit;
};

// The answer, prepared on whichever thread the command finished on.
struct Answer {
  enum Kind { kBytes, kJson, kError };
  WebKitUserMessage* request;
  Kind kind = kError;
  int fd = -1;       // kBytes: the bytes
  std::string text;  // kJson: the answer's JSON text; kError: the error text
};

Result<int> bytes_in_memfd(std::span<const uint8_t> bytes) {
  int fd = memfd_create("kelvo-bytes", MFD_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      close(fd);
      return fail(std::strerror(e));
    }
    done += std::size_t(n);
  }
  return fd;
}

void send_answer(Answer* answer) {
  WebKitUserMessage* reply;
  if (answer->kind == Answer::kBytes) {
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&answer->fd, 1);  // takes the descriptor
    reply = webkit_user_message_new_with_fd_list("bytes", nullptr, fds);
    g_object_unref(fds);
  } else {
    const char* kind = answer->kind == Answer::kJson ? "json" : "error";
    // A message's strings must be valid UTF-8; an error may quote a file name that is not.
    gtk::GCharPtr text(g_utf8_make_valid(answer->text.c_str(), -1));
    reply = webkit_user_message_new(kind, g_variant_new_string(text.get()));
  }
  webkit_user_message_send_reply(answer->request, reply);
  g_object_unref(answer->request);
  delete answer;
}

// User messages are answered on the main thread, which also lets go of the request there.
void post_answer(Answer* answer) {
  gtk::post_to_main([answer] { send_answer(answer); });
}

void answer_with_bytes(WebKitUserMessage* request, const std::string&, CommandReply reply) {
  auto* answer = new Answer{request};
  std::string text;
  std::span<const uint8_t> bytes;
  if (auto* raw = std::get_if<RawBytes>(&reply)) {
    bytes = raw->data();  // a stored picture is written straight from where it lies
  } else if (auto* json = std::get_if<nlohmann::ordered_json>(&reply)) {
    text = gtk::answer_text(*json);
    bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  } else {
    answer->text = std::get<CommandError>(reply).text;
    return post_answer(answer);
  }
  auto fd = bytes_in_memfd(bytes);
  if (fd) {
    answer->kind = Answer::kBytes;
    answer->fd = *fd;
  } else {
    answer->text = "Cannot hand over the screenshot: " + fd.error();
  }
  post_answer(answer);
}

void answer_with_json(WebKitUserMessage* request, const std::string& command, CommandReply reply) {
  auto* answer = new Answer{request};
  if (auto* json = std::get_if<nlohmann::ordered_json>(&reply)) {
    answer->kind = Answer::kJson;
    answer->text = gtk::answer_text(*json);
  } else if (auto* error = std::get_if<CommandError>(&reply)) {
    answer->text = error->text;
  } else {
    answer->text = "Command " + command + " answers with raw bytes; call it with invokeBytes.";
  }
  post_answer(answer);
}

using AnswerWith = void (*)(WebKitUserMessage*, const std::string&, CommandReply);

// The responder a command gets: it answers the message once (a second answer would give the
// message back twice), and with an error when the command drops it unanswered, so that the
// page's promise always settles. Either may happen on any thread.
Responder answer_once(WebKitUserMessage* request, std::string command, AnswerWith answer_with) {
  struct Once {
    WebKitUserMessage* request;
    std::string command;
    AnswerWith answer_with;
    std::atomic<bool> answered{false};
    ~Once() {
      if (!answered.exchange(true)) answer_with(request, command, CommandError{"Command " + command + " was not answered."});
    }
  };
  auto once = std::make_shared<Once>(request, std::move(command), answer_with);
  return [once](CommandReply reply) {
    if (!once->answered.exchange(true)) once->answer_with(once->request, once->command, std::move(reply));
  };
}

std::optional<std::map<std::string, std::string>> lower_case_headers(const char* json_text) {
  auto parsed = parse_page_json(json_text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  std::map<std::string, std::string> headers;
  for (auto& [name, value] : parsed->items()) {
    if (!value.is_string()) return std::nullopt;
    std::string key = name;
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    headers[key] = value.get<std::string>();
  }
  return headers;
}

// A raw body ("copy_shot", "save_shot"): its name and headers as parameters, its bytes in a memfd.
void on_send(Channel& channel, WebKitUserMessage* message) {
  GVariant* params = webkit_user_message_get_parameters(message);
  g_object_ref(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(ss)")))
    return answer_with_json(message, "", CommandError{"Malformed command call."});
  const char* name = nullptr;
  const char* headers_json = nullptr;
  g_variant_get(params, "(&s&s)", &name, &headers_json);
  auto headers = lower_case_headers(headers_json);
  if (!headers) return answer_with_json(message, name, CommandError{"Malformed command call."});

  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  int fd = fds && g_unix_fd_list_get_length(fds) == 1 ? g_unix_fd_list_get(fds, 0, nullptr) : -1;  // a copy
  if (fd < 0) return answer_with_json(message, name, CommandError{"No picture received."});
  // The size is checked before anything is allocated: the page's process sets it.
  auto bytes = gtk::read_body_fd(fd, channel.body_limit(name));
  if (!bytes) return answer_with_json(message, name, CommandError{bytes.error()});

  CommandCall call{.name = name, .window = channel.label};
  call.raw = RawBody{std::move(*bytes), std::move(*headers)};
  std::string command = call.name;
  channel.calls(std::move(call), answer_once(message, command, answer_with_json));
}

const char* string_parameter(WebKitUserMessage* message) {
  GVariant* params = webkit_user_message_get_parameters(message);
  return params && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING) ? g_variant_get_string(params, nullptr)
                                                                         : nullptr;
}

// A command, {"name", "args"} as JSON text, answered with the answer's JSON text.
void on_invoke(Channel& channel, WebKitUserMessage* message) {
  g_object_ref(message);
  auto call = gtk::command_from_text(string_parameter(message), channel.label);
  if (!call) return answer_with_json(message, "", CommandError{"Malformed command call."});
  std::string command = call->name;
  channel.calls(std::move(*call), answer_once(message, command, answer_with_json));
}

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  const char* kind = webkit_user_message_get_name(message);
  // The extension gives its functions to the top frame of kelvo://app pages only; a view that
  // shows anything else has no business sending.
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !gtk::is_app_address(uri)) {
    std::fprintf(stderr, "kelvo: a message from a page outside kelvo://app was refused\n");
    if (g_strcmp0(kind, kEmit) == 0) return TRUE;
    g_object_ref(message);
    answer_with_json(message, "", CommandError{gtk::kNotFromTopFrame});
    return TRUE;
  }
  if (g_strcmp0(kind, kInvoke) == 0) {
    on_invoke(*channel, message);
    return TRUE;
  }
  if (g_strcmp0(kind, kEmit) == 0) {
    gtk::take_event(string_parameter(message), [channel](gtk::PageEvent& event) {
      channel->events(event.name, event.payload);
    });
    return TRUE;
  }
  if (g_strcmp0(kind, kSend) == 0) {
    on_send(*channel, message);
    return TRUE;
  }
  if (g_strcmp0(kind, kRequest) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  std::string name;
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING)) name = g_variant_get_string(params, nullptr);
  g_object_ref(message);
  CommandCall call{.name = std::move(name), .window = channel->label};
  std::string command = call.name;
  channel->calls(std::move(call), answer_once(message, command, answer_with_bytes));
  return TRUE;
}

}  // namespace

void attach_extension_channel(WebKitWebView* view, const std::string& label, gtk::CallSink calls,
                              gtk::EventSink events, gtk::BodyLimit body_limit) {
  auto* channel = new Channel{label, std::move(calls), std::move(events), std::move(body_limit)};
  g_signal_connect_data(
      view, "user-message-received", G_CALLBACK(on_user_message), channel,
      [](gpointer data, GClosure*) { delete static_cast<Channel*>(data); }, GConnectFlags(0));
}

}  // namespace kelvo
