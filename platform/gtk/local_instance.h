#pragma once
// Single instance without a session bus: a flock'ed lock file decides who runs, and a Unix
// socket beside it carries a second start to the running process. Both live in
// $XDG_RUNTIME_DIR, else in a private 0700 folder under the temporary folder.
#include <functional>
#include <memory>
#include <string>

#include "app/result.h"

namespace kelvo::gtk {

class LocalInstance {
 public:
  // Takes the lock. Nothing when another process holds it: this start was then handed to
  // that process (which shows its window) and should end.
  static Result<std::unique_ptr<LocalInstance>> claim(const std::string& folder);
  // The folder for the lock and socket, made private when it is ours to make.
  static Result<std::string> runtime_folder();

  ~LocalInstance();
  LocalInstance(const LocalInstance&) = delete;
  LocalInstance& operator=(const LocalInstance&) = delete;

  // Listens for later starts on the main loop; on_second_start runs on the main thread.
  Result<void> listen(std::function<void()> on_second_start);

 private:
  LocalInstance(int lock_fd, std::string socket_path) : lock_fd_(lock_fd), socket_path_(std::move(socket_path)) {}
  static Result<void> forward(const std::string& socket_path);

  int lock_fd_ = -1;
  int listen_fd_ = -1;
  unsigned source_ = 0;
  std::string socket_path_;
  std::function<void()> on_second_start_;
};

}  // namespace kelvo::gtk
