#include "platform/gtk/local_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <glib-unix.h>

#include "platform/gtk/xdg_known_folders.h"

namespace kelvo::gtk {
namespace {

constexpr const char* kName = "com.maelwick.kelvo";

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

}  // namespace

Result<std::string> LocalInstance::runtime_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    if (check_private(runtime)) return std::string(runtime);
  }
  std::string folder = *XdgKnownFolders().temp_dir() + "/" + kName + "-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_text("Cannot create " + folder));
  if (auto ok = check_private(folder); !ok) return fail(ok.error());
  return folder;
}

Result<std::unique_ptr<LocalInstance>> LocalInstance::claim(const std::string& folder) {
  std::string lock_path = folder + "/" + kName + ".lock";
  std::string socket_path = folder + "/" + kName + ".socket";
  int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(os_text("Cannot open " + lock_path));
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return std::unique_ptr<LocalInstance>(new LocalInstance(fd, socket_path));
  int error = errno;
  close(fd);
  if (error != EWOULDBLOCK) return fail("Cannot lock " + lock_path + ": " + std::strerror(error));
  if (auto sent = forward(socket_path); !sent) return fail(sent.error());
  return std::unique_ptr<LocalInstance>();
}

Result<void> LocalInstance::forward(const std::string& socket_path) {
  sockaddr_un address;
  if (!fill_address(address, socket_path)) return fail("The socket path " + socket_path + " is too long.");
  // The running process may hold the lock but not listen yet (it is still starting): retry a while.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(os_text("Cannot create a socket"));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const char message[] = "show\n";
      bool sent = write(fd, message, sizeof message - 1) == ssize_t(sizeof message - 1);
      char reply[8];
      timeval timeout{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      bool answered = sent && read(fd, reply, sizeof reply) > 0;
      close(fd);
      if (answered) return {};
      return fail("Kelvo is already running but did not answer.");
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return fail("Kelvo is already running but cannot be reached.");
}

Result<void> LocalInstance::listen(std::function<void()> on_second_start) {
  on_second_start_ = std::move(on_second_start);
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
      [](int fd, GIOCondition, gpointer data) -> gboolean {
        auto* self = static_cast<LocalInstance*>(data);
        int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return G_SOURCE_CONTINUE;
        // Only this user's processes may ask (the folder is private; check the peer anyway).
        ucred peer{};
        socklen_t size = sizeof peer;
        bool ours = getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
        if (ours) {
          // Read the request before answering: closing a socket with unread data resets the
          // connection, and the second start would never see the answer. Its content (the
          // second start's arguments) is ignored.
          timeval timeout{1, 0};
          setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
          char request[64];
          (void)!read(client, request, sizeof request);
          (void)!write(client, "ok\n", 3);
        }
        close(client);
        if (ours && self->on_second_start_) self->on_second_start_();
        return G_SOURCE_CONTINUE;
      },
      this);
  return {};
}

LocalInstance::~LocalInstance() {
  if (source_) g_source_remove(source_);
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

}  // namespace kelvo::gtk
