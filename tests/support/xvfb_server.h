#pragma once
// A private Xvfb for tests and benchmarks that talk to a real X server: started on a free
// display number, stopped (by its own pid) when the object goes away.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace kelvo::testing_support {

class XvfbServer {
 public:
  // `geometry` like "640x480x24"; `extra` arguments such as {"-extension", "MIT-SHM"}.
  static std::optional<XvfbServer> start(const std::string& geometry, std::vector<std::string> extra = {}) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return std::nullopt;
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", geometry,
                                       "-nolisten", "tcp", "-noreset"};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv("/usr/bin/Xvfb", argv.data());
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    XvfbServer server;
    server.pid_ = pid;
    if (number.empty()) return std::nullopt;  // destructor of `server` reaps the child
    server.display_ = ":" + number;
    return server;
  }

  XvfbServer(XvfbServer&& o) noexcept : pid_(o.pid_), display_(std::move(o.display_)) { o.pid_ = -1; }
  XvfbServer& operator=(XvfbServer&&) = delete;
  ~XvfbServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  const std::string& display() const { return display_; }

 private:
  XvfbServer() = default;
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace kelvo::testing_support
