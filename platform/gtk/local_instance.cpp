#include "platform/gtk/local_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <glib-unix.h>

#include "base/state_folder.h"
#include "base/translate.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/xdg_known_folders.h"

namespace kelvo::gtk {
namespace {

constexpr const char* kName = "com.maelwick.kelvo";
// More peers at once than any burst of starts makes; each is small.
constexpr std::size_t kMaxPeers = 16;
// A request is one short line; a peer that sends more without a line break is not ours.
constexpr std::size_t kMaxRequest = 64 * 1024;

std::string os_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// A folder we may put a socket in: a real folder of this user that nobody else can write to.
Result<void> check_private(const std::string& folder) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return fail(os_text("Cannot use " + folder));
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
    return fail("Cannot use " + folder + ": it is not a private folder of this user.");
  return {};
}

bool fill_address(sockaddr_un& address, const std::string& path) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

std::string socket_path_in(const std::string& folder) { return folder + "/" + kName + ".socket"; }
std::string lock_path_in(const std::string& folder) { return folder + "/" + kName + ".lock"; }

// The requesting side of a hand-over on a blocking socket: the request line out, the answer
// line in. An answer without a line break counts when the stream ends after it.
// A `stream` descriptor goes with the first bytes of the request.
Result<std::string> exchange_line(int fd, const std::string& request, int stream) {
  std::string out = request + "\n";
  for (std::size_t done = 0; done < out.size();) {
    ssize_t n;
    if (done == 0 && stream >= 0) {
      iovec part{out.data(), out.size()};
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
      msghdr message{};
      message.msg_iov = &part;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      cmsghdr* rights = CMSG_FIRSTHDR(&message);
      rights->cmsg_level = SOL_SOCKET;
      rights->cmsg_type = SCM_RIGHTS;
      rights->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(rights), &stream, sizeof(int));
      n = sendmsg(fd, &message, MSG_NOSIGNAL);
    } else {
      n = send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(os_text("Cannot send"));
    done += std::size_t(n);
  }
  std::string answer;
  char buffer[1024];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_text("No answer"));
    if (n == 0) break;
    answer.append(buffer, std::size_t(n));
    if (auto end = answer.find('\n'); end != std::string::npos) return answer.substr(0, end);
    if (answer.size() > kMaxRequest) return fail("The answer is too long.");
  }
  if (answer.empty()) return fail("No answer");
  return answer;
}

// Without $XDG_RUNTIME_DIR: a folder under the temporary folder with a name nobody can guess,
// so another user cannot make it first, and a file in this user's state folder that names it,
// so that every start of this user finds the same one. The file is locked while it is read and
// written: two starts at once agree on one folder.
Result<std::string> folder_named_at_home() {
  auto state = ensure_state_folder();
  if (!state)
    return fail("Without XDG_RUNTIME_DIR Kelvo needs a folder of its own in the home folder: " + state.error());
  const std::string note = *state + "/runtime-folder";
  int fd = open(note.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(os_text("Cannot open " + note));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    close(fd);
    return fail("Cannot use " + note + ": it is not a private file of this user.");
  }
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  std::string named;
  char buffer[4096];
  for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, off_t(named.size()))) > 0;) named.append(buffer, std::size_t(n));
  Result<std::string> folder = fail("");
  if (named.starts_with('/') && named.find('\n') == std::string::npos && check_private(named)) {
    folder = named;
  } else {
    std::string made = *XdgKnownFolders().temp_dir() + "/" + kName + "-XXXXXX";
    if (!mkdtemp(made.data())) {
      folder = fail(os_text("Cannot create a folder in " + *XdgKnownFolders().temp_dir()));
    } else if (ftruncate(fd, 0) != 0 || pwrite(fd, made.data(), made.size(), 0) != ssize_t(made.size())) {
      folder = fail(os_text("Cannot write " + note));
      rmdir(made.c_str());
    } else {
      folder = made;
    }
  }
  close(fd);  // the lock ends with it
  return folder;
}

}  // namespace

Result<std::string> LocalInstance::runtime_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    if (check_private(runtime)) return std::string(runtime);
  }
  return folder_named_at_home();
}

bool LocalInstance::is_running(const std::string& folder) {
  int fd = open(lock_path_in(folder).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // a lock taken here ends with the descriptor
  return held;
}

Result<std::unique_ptr<LocalInstance>> LocalInstance::claim(const std::string& folder, const std::string& request) {
  std::string lock_path = lock_path_in(folder);
  int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(os_text("Cannot open " + lock_path));
  if (flock(fd, LOCK_EX | LOCK_NB) == 0)
    return std::unique_ptr<LocalInstance>(new LocalInstance(fd, socket_path_in(folder)));
  int error = errno;
  close(fd);
  if (error != EWOULDBLOCK) return fail("Cannot lock " + lock_path + ": " + std::strerror(error));
  if (request.empty()) return std::unique_ptr<LocalInstance>();
  if (auto sent = hand_over(folder, request); !sent) return fail(sent.error());
  return std::unique_ptr<LocalInstance>();
}

Result<std::string> LocalInstance::hand_over(const std::string& folder, const std::string& request,
                                             std::chrono::milliseconds answer_time, std::chrono::milliseconds reach,
                                             int stream) {
  if (request.find('\n') != std::string::npos) return fail("A hand-over request is one line.");
  std::string socket_path = socket_path_in(folder);
  sockaddr_un address;
  if (!fill_address(address, socket_path)) return fail("The socket path " + socket_path + " is too long.");
  // The running process may hold the lock but not listen yet (it is still starting): retry a while.
  auto deadline = std::chrono::steady_clock::now() + reach;
  for (bool first = true; first || std::chrono::steady_clock::now() < deadline; first = false) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(os_text("Cannot create a socket"));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      // This process waits for nothing else, so plain blocking calls with a time-out do.
      auto ms = answer_time.count();
      timeval timeout{time_t(ms / 1000), suseconds_t(ms % 1000 * 1000)};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
      auto answer = exchange_line(fd, request, stream);
      close(fd);
      if (answer) return answer;
      return fail(_("Kelvo is already running but did not answer."));
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return fail(_("Kelvo is already running but cannot be reached."));
}

// The running side. Each accepted peer gets a watch on its socket and a timer; the watch
// reads what has arrived without waiting, and the peer is answered once its line is whole.
struct LocalInstance::Peer {
  LocalInstance* owner = nullptr;
  uint64_t id = 0;
  int fd = -1;
  unsigned watch = 0;  // readable while reading, writable while an answer is left to send
  unsigned timer = 0;
  bool reading = true;  // still waiting for its request line: idle, as far as work goes
  bool answering = false;
  std::string request;
  std::string answer;
  std::size_t sent = 0;  // bytes of the answer sent so far
  UniqueFd stream;       // handed over beside the request, if it was
};

LocalInstance::LocalInstance(int lock_fd, std::string socket_path)
    : lock_fd_(lock_fd), socket_path_(std::move(socket_path)) {}

Result<void> LocalInstance::listen(Handler handler, std::chrono::milliseconds peer_timeout) {
  return listen(
      [handler = std::move(handler)](const std::string& request, UniqueFd, std::function<void(std::string)> send) {
        send(handler ? handler(request) : std::string());
      },
      peer_timeout);
}

Result<void> LocalInstance::listen(LaterHandler handler, std::chrono::milliseconds peer_timeout) {
  handler_ = std::move(handler);
  peer_timeout_ = peer_timeout;
  sockaddr_un address;
  if (!fill_address(address, socket_path_)) return fail("The socket path " + socket_path_ + " is too long.");
  unlink(socket_path_.c_str());  // left by a process that ended without cleaning up; we hold the lock
  listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) return fail(os_text("Cannot create a socket"));
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listen_fd_, 8) != 0)
    return fail(os_text("Cannot listen on " + socket_path_));
  chmod(socket_path_.c_str(), 0600);
  source_ = g_unix_fd_add(
      listen_fd_, G_IO_IN,
      [](int, GIOCondition, gpointer data) -> gboolean {
        static_cast<LocalInstance*>(data)->accept_peers();
        return G_SOURCE_CONTINUE;
      },
      this);
  return {};
}

void LocalInstance::accept_peers() {
  for (;;) {
    int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // none left (EAGAIN), or no room for one more now
    }
    // Only this user's processes may ask (the folder is private; check the peer anyway).
    ucred peer_credentials{};
    socklen_t size = sizeof peer_credentials;
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer_credentials, &size) != 0 ||
        peer_credentials.uid != getuid()) {
      close(client);
      continue;
    }
    // Room for a new peer goes before the oldest idle one, so silent peers can never lock out
    // a start. A peer whose request is being carried out, or is being answered, keeps its
    // place: when every place is taken by such work, the newcomer is turned away.
    if (peers_.size() >= kMaxPeers) {
      auto idle = std::ranges::find_if(peers_, [](const Peer& p) { return p.reading; });
      if (idle == peers_.end()) {
        close(client);
        continue;
      }
      drop(*idle);
    }
    Peer& peer = peers_.emplace_back();
    peer.owner = this;
    peer.id = next_peer_id_++;
    peer.fd = client;
    peer.watch = watch_peer(peer, false);
    peer.timer = time_out(peer);
  }
}

unsigned LocalInstance::time_out(Peer& peer) {
  return g_timeout_add(
      guint(peer_timeout_.count()),
      [](gpointer data) -> gboolean {
        auto& late = *static_cast<Peer*>(data);
        late.timer = 0;  // this source ends with the call
        late.owner->drop(late);
        return G_SOURCE_REMOVE;
      },
      &peer);
}

unsigned LocalInstance::watch_peer(Peer& peer, bool writable) {
  return g_unix_fd_add(
      peer.fd, writable ? G_IO_OUT : G_IO_IN,
      [](int, GIOCondition, gpointer data) -> gboolean {
        auto& ready = *static_cast<Peer*>(data);
        if (ready.answering)
          ready.owner->send_answer(ready);
        else
          ready.owner->read_request(ready);
        return G_SOURCE_CONTINUE;  // a peer that is done has removed this source already
      },
      &peer);
}

// Reads what has come, keeping the first descriptor that came with it; any others are closed.
ssize_t LocalInstance::receive(Peer& peer, char* buffer, std::size_t size) {
  iovec part{buffer, size};
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n = recvmsg(peer.fd, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
  if (n < 0) return n;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      if (!peer.stream)
        peer.stream.reset(fd);
      else
        close(fd);
    }
  }
  return n;
}

void LocalInstance::read_request(Peer& peer) {
  char buffer[1024];
  for (;;) {
    ssize_t n = receive(peer, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the rest comes later
    if (n < 0 || (n == 0 && peer.request.empty())) return drop(peer);
    if (n == 0) break;  // the end of the stream ends the request too
    peer.request.append(buffer, std::size_t(n));
    if (auto end = peer.request.find('\n'); end != std::string::npos) {
      // Bytes after the line are left unread; closing with unread data resets the connection,
      // so a peer that sends more than its line may miss its answer. Ours never do.
      peer.request.resize(end);
      break;
    }
    if (peer.request.size() > kMaxRequest) return drop(peer);
  }
  g_source_remove(peer.watch);
  peer.watch = 0;
  peer.reading = false;
  // The work may take long (a delayed screenshot): the peer now waits without a time-out.
  if (peer.timer) g_source_remove(peer.timer);
  peer.timer = 0;
  std::weak_ptr<LocalInstance*> self = self_;
  auto send = [self, id = peer.id](std::string line) {
    post_to_main([self, id, line = std::move(line)]() mutable {
      if (auto alive = self.lock()) (*alive)->answer(id, std::move(line));
    });
  };
  if (handler_)
    handler_(peer.request, std::move(peer.stream), std::move(send));
  else
    send(std::string());
}

// The answer to a peer, if it is still there and not answered yet; main thread.
void LocalInstance::answer(uint64_t peer_id, std::string line) {
  auto peer = std::ranges::find_if(peers_, [&](const Peer& p) { return p.id == peer_id; });
  if (peer == peers_.end() || peer->answering) return;
  peer->answering = true;
  peer->answer = std::move(line) + "\n";
  peer->timer = time_out(*peer);
  send_answer(*peer);
}

void LocalInstance::send_answer(Peer& peer) {
  while (peer.sent < peer.answer.size()) {
    ssize_t n = send(peer.fd, peer.answer.data() + peer.sent, peer.answer.size() - peer.sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!peer.watch) peer.watch = watch_peer(peer, true);
      return;
    }
    if (n <= 0) break;  // the peer went away: nothing more to do for it
    peer.sent += std::size_t(n);
  }
  drop(peer);
}

void LocalInstance::drop(Peer& peer) {
  // Removing the source whose callback is running is allowed; its return value is then ignored.
  if (peer.watch) g_source_remove(peer.watch);
  if (peer.timer) g_source_remove(peer.timer);
  close(peer.fd);
  peers_.remove_if([&](const Peer& p) { return &p == &peer; });
}

LocalInstance::~LocalInstance() {
  while (!peers_.empty()) drop(peers_.front());
  if (source_) g_source_remove(source_);
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

}  // namespace kelvo::gtk
