/*
 * Speaks sway's IPC protocol over a Unix socket, one question to a connection. sway_ipc_ask
 * connects, sends a header without payload, reads the answer's fixed-size header, checks it, and
 * then reads as many bytes as it announces. All of these transfers share a single deadline.
 * sway_focused_output asks for the outputs this way and hands the JSON to focused_output_in, which
 * needs no socket.
 */
#include "platform/wayland/sway_ipc.h"
#include "base/translate.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

namespace kelvo {
namespace {

// Every message, both ways: the magic, the payload's length and the type, in host order.
constexpr std::string_view kMagic = "i3-ipc";
// 6 bytes of magic, 4 of length and 4 of type make 14.
constexpr std::size_t kHeaderSize = kMagic.size() + 8;
// An answer about outputs is a few kilobytes, the tree of a busy desktop some hundreds; anything
// near this is not sway talking.
constexpr uint32_t kLargestReply = 16 << 20;

using Clock = std::chrono::steady_clock;

// Owns the descriptor, so each early return in sway_ipc_ask closes it; copying is barred because
// two owners would close it twice.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// `what`: a text with a {reason} place, for the system's reason.
std::string system_error(const char* what) { return fill(what, {{"reason", std::strerror(errno)}}); }

// Moves `size` bytes through the socket (sends when `out`), waiting at most until `deadline`.
Result<void> transfer(int fd, char* data, std::size_t size, bool out, Clock::time_point deadline) {
  // One call may move only part of the bytes, so data and size advance by what went through until
  // nothing is left. A size of 0 succeeds without touching the socket.
  while (size > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, short(out ? POLLOUT : POLLIN), 0};
    // Past the deadline the timeout is 0, not negative, which would wait forever. Bytes that are
    // already there are still taken.
    const int ready = poll(&p, 1, left > 0 ? int(left) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return fail(system_error(_("Cannot talk to sway: {reason}.")));
    if (ready == 0) return fail(_("Sway did not answer within the time limit."));
    const ssize_t n = out ? send(fd, data, size, MSG_NOSIGNAL) : recv(fd, data, size, 0);
    // Readiness from poll is only a hint on a non-blocking socket; EAGAIN goes back to waiting
    // under the same deadline.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return fail(system_error(_("Cannot talk to sway: {reason}.")));
    if (n == 0) return fail(_("Sway closed its IPC connection without answering."));
    data += n;
    size -= std::size_t(n);
  }
  return {};
}

}  // namespace

std::string sway_ipc_message(uint32_t type, std::string_view payload) {
  std::string message(kMagic);
  const uint32_t length = uint32_t(payload.size());
  message.append(reinterpret_cast<const char*>(&length), 4);
  message.append(reinterpret_cast<const char*>(&type), 4);
  message.append(payload);
  return message;
}

Result<std::string> focused_output_in(std::string_view get_outputs_reply) {
  // With exceptions off, bad JSON yields a discarded value, which is not an array and so fails the
  // next check.
  const auto outputs = nlohmann::json::parse(get_outputs_reply, nullptr, false);
  if (!outputs.is_array()) return fail(_("Sway's answer about its outputs is not a list."));
  for (const auto& output : outputs) {
    if (!output.is_object()) continue;
    const auto focused = output.find("focused");
    const auto name = output.find("name");
    // The types are checked before get, which throws on a mismatch. Entries without a usable name
    // are passed over, and the first match wins.
    if (focused != output.end() && focused->is_boolean() && focused->get<bool>() && name != output.end() &&
        name->is_string())
      return name->get<std::string>();
  }
  return fail(_("Sway reports no focused output."));
}

Result<std::string> sway_ipc_ask(const std::string& socket_path, uint32_t type, std::chrono::milliseconds limit) {
  // Fixed once here, so a slow answer in many pieces cannot stretch the total wait beyond the
  // limit.
  const auto deadline = Clock::now() + limit;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that fills sun_path exactly is refused too, which leaves room for the closing zero that
  // the cleared address already holds.
  if (socket_path.empty() || socket_path.size() >= sizeof address.sun_path)
    return fail(_("Sway's IPC socket path is empty or too long."));
  std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
  Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.fd() < 0) return fail(system_error(_("Cannot open a socket to sway: {reason}.")));
  // A Unix socket connects at once or not at all, even without blocking.
  if (connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return fail(system_error(fill(_("Cannot connect to sway at {path}: {reason}."), {{"path", socket_path}}).c_str()));

  std::string request = sway_ipc_message(type, "");
  if (auto sent = transfer(socket.fd(), request.data(), request.size(), true, deadline); !sent) return fail(sent.error());
  char header[kHeaderSize];
  if (auto read = transfer(socket.fd(), header, kHeaderSize, false, deadline); !read) return fail(read.error());
  uint32_t length = 0, answered = 0;
  // Copied out because the header is a plain char array with no alignment promised for a uint32_t.
  std::memcpy(&length, header + kMagic.size(), 4);
  std::memcpy(&answered, header + kMagic.size() + 4, 4);
  // The length comes from the other side, so it is checked before that much memory is allocated
  // for the reply.
  if (std::string_view(header, kMagic.size()) != kMagic || answered != type || length > kLargestReply)
    return fail(_("Sway's IPC socket answered with something that is not an answer to the question."));
  std::string reply(length, '\0');
  if (auto read = transfer(socket.fd(), reply.data(), length, false, deadline); !read) return fail(read.error());
  return reply;
}

Result<std::string> sway_focused_output(const std::string& socket_path, std::chrono::milliseconds limit) {
  auto reply = sway_ipc_ask(socket_path, kSwayGetOutputs, limit);
  if (!reply) return fail(reply.error());
  return focused_output_in(*reply);
}

Result<std::string> sway_focused_output() {
  const char* path = std::getenv("SWAYSOCK");
  // An empty variable counts as unset.
  if (!path || !*path) return fail(_("Not in a sway session: SWAYSOCK is not set."));
  return sway_focused_output(path);
}

}  // namespace kelvo
