#pragma once
// Single instance without a session bus: a flock'ed lock file decides who runs, and a Unix
// socket beside it carries a later start to the running process. Both live in
// $XDG_RUNTIME_DIR, else in a private 0700 folder under the temporary folder whose name has a
// random part, found again through "runtime-folder" in the user's state folder.
//
// A hand-over is one line each way: the later start (or `kelvo <command>`) sends a request
// and the running process answers with one line, at once or when the work it asked for is
// done. The running process reads its peers on the main loop without ever waiting on one: a
// peer that sends nothing is closed after a time-out, and holds up no other.
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kelvo::gtk {

class LocalInstance {
 public:
  // Answers one request (the line a later start sent, without its line break) with one line.
  using Handler = std::function<std::string(const std::string& request)>;
  // The same, for answers that come later: `send` takes the answer line once, from any thread.
  // `stream` is the descriptor the peer handed over beside its line, if it did.
  using LaterHandler =
      std::function<void(const std::string& request, UniqueFd stream, std::function<void(std::string)> send)>;

  // Takes the lock. Nothing when another process holds it: this start was then handed to
  // that process (with `request`, unless it is empty) and should end.
  static Result<std::unique_ptr<LocalInstance>> claim(const std::string& folder,
                                                      const std::string& request = "show");
  // The folder for the lock and socket, made private when it is ours to make.
  static Result<std::string> runtime_folder();
  // Whether a process holds the lock in `folder` now.
  static bool is_running(const std::string& folder);
  // Sends one request to the process that holds the lock and returns its answer line. Waits
  // up to `reach` for it to listen (it may be starting) and then up to `answer` for the answer.
  // A `stream` descriptor goes beside the request (the running process gets its own copy).
  static Result<std::string> hand_over(const std::string& folder, const std::string& request,
                                       std::chrono::milliseconds answer = std::chrono::seconds(5),
                                       std::chrono::milliseconds reach = std::chrono::seconds(5), int stream = -1);

  ~LocalInstance();
  LocalInstance(const LocalInstance&) = delete;
  LocalInstance& operator=(const LocalInstance&) = delete;

  // Listens for later starts on the main loop; `handler` runs on the main thread. A peer that
  // has not sent its whole request (or taken its whole answer) within `peer_timeout` is closed.
  // While the handler works on a request, its peer waits without a time-out.
  Result<void> listen(Handler handler, std::chrono::milliseconds peer_timeout = std::chrono::seconds(3));
  Result<void> listen(LaterHandler handler, std::chrono::milliseconds peer_timeout = std::chrono::seconds(3));

 private:
  struct Peer;
  LocalInstance(int lock_fd, std::string socket_path);
  void accept_peers();
  unsigned watch_peer(Peer& peer, bool writable);
  void read_request(Peer& peer);
  static ssize_t receive(Peer& peer, char* buffer, std::size_t size);
  void send_answer(Peer& peer);
  void answer(uint64_t peer_id, std::string line);
  unsigned time_out(Peer& peer);
  void drop(Peer& peer);

  int lock_fd_ = -1;
  int listen_fd_ = -1;
  unsigned source_ = 0;
  std::string socket_path_;
  LaterHandler handler_;
  std::chrono::milliseconds peer_timeout_{};
  std::list<Peer> peers_;
  uint64_t next_peer_id_ = 1;
  // Answers that come after this object is gone find it expired.
  std::shared_ptr<LocalInstance*> self_ = std::make_shared<LocalInstance*>(this);
};

}  // namespace kelvo::gtk
