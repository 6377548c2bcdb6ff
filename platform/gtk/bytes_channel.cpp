/*
 * Turns a "kelvo-bytes" user message into a CommandCall and carries the reply back to the web
 * process. on_user_message hands the call on with a responder; answer_with may run on another
 * thread, where it copies the bytes into a memfd, and then has send_answer reply on the main
 * thread. Raw bytes and JSON both travel as a descriptor, errors as a string.
 */
#include "platform/gtk/bytes_channel.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <utility>
#include <variant>

#include <gio/gunixfdlist.h>

#include "app/result.h"


namespace kelvo {
namespace {

constexpr const char* kRequest = "kelvo-bytes";

struct Channel {
  std::string label;
  std::function<void(CommandCall, Responder)> calls;
};

// The answer, prepared on whichever thread the command finished on.
struct Answer {
  WebKitUserMessage* request;
  int fd = -1;            // the bytes, when there are any
  std::string error;      // otherwise the error text
};

// The caller owns the descriptor returned. Its file position is left at the end of the data, so a
// reader must seek or read by offset.
Result<int> bytes_in_memfd(std::span<const uint8_t> bytes) {
  int fd = memfd_create("kelvo-bytes", MFD_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close() may overwrite errno, so it is saved first.
      int e = errno;
      close(fd);
      return fail(std::strerror(e));
    }
    done += std::size_t(n);
  }
  return fd;
}

// Runs once per Answer and frees it, together with the message reference taken in on_user_message.
gboolean send_answer(gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  WebKitUserMessage* reply;
  if (answer->fd >= 0) {
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&answer->fd, 1);  // takes the descriptor
    reply = webkit_user_message_new_with_fd_list("bytes", nullptr, fds);
    g_object_unref(fds);
  } else {
    reply = webkit_user_message_new("error", g_variant_new_string(answer->error.c_str()));
  }
  webkit_user_message_send_reply(answer->request, reply);
  g_object_unref(answer->request);
  delete answer;
  return G_SOURCE_REMOVE;
}

void answer_with(WebKitUserMessage* request, CommandReply reply) {
  auto* answer = new Answer{request};
  // Declared out here because `bytes` points into it until the memfd is written. Likewise `reply`
  // is held by value, which keeps a raw picture alive during the copy.
  std::string text;
  std::span<const uint8_t> bytes;
  if (auto* raw = std::get_if<RawBytes>(&reply)) {
    bytes = raw->data();  // a stored picture is written straight from where it lies
  } else if (auto* json = std::get_if<nlohmann::ordered_json>(&reply)) {
    text = json->dump();
    bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  } else {
    answer->error = std::get<CommandError>(reply).text;
  }
  if (answer->error.empty()) {
    auto fd = bytes_in_memfd(bytes);
    if (fd)
      answer->fd = *fd;
    else
      answer->error = "Cannot hand over the screenshot: " + fd.error();
  }
  // User messages are answered on the main thread.
  g_main_context_invoke(nullptr, send_answer, answer);
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  // FALSE leaves a message of another name to other handlers.
  if (g_strcmp0(webkit_user_message_get_name(message), kRequest) != 0) return FALSE;
  auto* channel = static_cast<Channel*>(data);
  GVariant* params = webkit_user_message_get_parameters(message);
  std::string name;
  // A missing or non-string parameter leaves the name empty, and the call is still passed on for
  // `calls` to answer.
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING)) name = g_variant_get_string(params, nullptr);
  // Keeps the message alive after this handler returns, so the reply can come later. send_answer
  // drops this reference, so the responder has to be called exactly once.
  g_object_ref(message);
  CommandCall call{.name = std::move(name), .window = channel->label};
  channel->calls(std::move(call), [message](CommandReply reply) { answer_with(message, std::move(reply)); });
  return TRUE;
}

}  // namespace

void attach_bytes_channel(WebKitWebView* view, const std::string& label,
                          std::function<void(CommandCall, Responder)> calls) {
  // Owned by the signal connection: the closure's destroy notify deletes it when the handler is
  // disconnected, at the latest with the view.
  auto* channel = new Channel{label, std::move(calls)};
  g_signal_connect_data(
      view, "user-message-received", G_CALLBACK(on_user_message), channel,
      [](gpointer data, GClosure*) { delete static_cast<Channel*>(data); }, GConnectFlags(0));
}

}  // namespace kelvo
