#pragma once
// A private Xvfb for tests and benchmarks that talk to a real X server: started on a free
// display number, stopped (by its own pid) when the object goes away.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::testing_support {

class XvfbServer {
 public:
  // `geometry` like "640x480x24"; `extra` arguments such as {"-extension", "MIT-SHM"}.
  static std::optional<XvfbServer> start(const std::string& geometry, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-screen", "0", geometry, "-nolisten", "tcp", "-noreset"};
    args.insert(args.end(), extra.begin(), extra.end());
    return launch("/usr/bin/Xvfb", args);
  }

  // Xorg with the dummy video driver and one virtual screen of width×height: unlike Xvfb it
  // honours RandR monitors added by clients (xrandr --setmonitor), so several monitors can
  // be tested. Nothing when Xorg or the driver is missing (or the server would not start).
  static std::optional<XvfbServer> start_dummy_xorg(unsigned width, unsigned height) {
    if (access("/usr/lib/xorg/modules/drivers/dummy_drv.so", R_OK) != 0) return std::nullopt;
    char dir_template[] = "/tmp/kelvo-xorg-XXXXXX";
    if (!mkdtemp(dir_template)) return std::nullopt;
    const std::string dir = dir_template, config = dir + "/xorg.conf";
    FILE* f = std::fopen(config.c_str(), "w");
    if (!f) return std::nullopt;
    std::fprintf(f,
                 "Section \"Device\"\n Identifier \"d\"\n Driver \"dummy\"\n VideoRam 256000\nEndSection\n"
                 "Section \"Monitor\"\n Identifier \"m\"\n HorizSync 5.0-1000.0\n VertRefresh 5.0-200.0\nEndSection\n"
                 "Section \"Screen\"\n Identifier \"s\"\n Device \"d\"\n Monitor \"m\"\n DefaultDepth 24\n"
                 " SubSection \"Display\"\n  Depth 24\n  Virtual %u %u\n EndSubSection\nEndSection\n",
                 width, height);
    std::fclose(f);
    auto server = launch("/usr/bin/Xorg", {"-config", config, "-logfile", dir + "/xorg.log", "-noreset", "-nolisten",
                                           "tcp", "-novtswitch", "-sharevts"});
    if (!server) {
      std::filesystem::remove_all(dir);
      return std::nullopt;
    }
    server->folder_ = dir;
    return server;
  }

  XvfbServer(XvfbServer&& o) noexcept : pid_(o.pid_), display_(std::move(o.display_)), folder_(std::move(o.folder_)) {
    o.pid_ = -1;
    o.folder_.clear();
  }
  XvfbServer& operator=(XvfbServer&&) = delete;
  ~XvfbServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  const std::string& display() const { return display_; }

 private:
  XvfbServer() = default;

  static std::optional<XvfbServer> launch(const char* program, const std::vector<std::string>& server_args) {
    if (access(program, X_OK) != 0) return std::nullopt;
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
      // The server goes with the test process, even when that one crashes.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::vector<std::string> args = {program, "-displayfd", std::to_string(fds[1])};
      args.insert(args.end(), server_args.begin(), server_args.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program, argv.data());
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

  pid_t pid_ = -1;
  std::string display_;
  std::string folder_;
};

}  // namespace kelvo::testing_support
