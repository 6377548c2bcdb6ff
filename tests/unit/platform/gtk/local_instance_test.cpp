#include "platform/gtk/local_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "tests/unit/platform/gtk/scoped_env.h"

namespace kelvo::gtk {
namespace {

struct TempFolder {
  std::string path;
  TempFolder() {
    char pattern[] = "/tmp/kelvo-instance-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
};

TEST(LocalInstance, ASecondClaimIsHandedToTheFirstWhichIsToldOnItsLoop) {
  TempFolder folder;
  auto first = LocalInstance::claim(folder.path);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(*first);
  int second_starts = 0;
  ASSERT_TRUE((*first)->listen([&](const std::string&) {
    ++second_starts;
    return std::string("ok");
  }).has_value());

  // The second start blocks until the first answers, so it runs beside this thread's loop.
  std::atomic<bool> done = false;
  Result<std::unique_ptr<LocalInstance>> second = fail("not run");
  std::thread starter([&] {
    second = LocalInstance::claim(folder.path);
    done = true;
  });
  while (!done) g_main_context_iteration(nullptr, FALSE);
  starter.join();
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_FALSE(*second);  // handed over: this copy should end
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(second_starts, 1);
}

int connect_to(const std::string& folder) {
  std::string path = folder + "/com.maelwick.kelvo.socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Closed by the other side: readable, and reading finds the end of the stream.
bool closed_by_peer(int fd) {
  pollfd p{fd, POLLIN, 0};
  char byte;
  return poll(&p, 1, 0) == 1 && recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Turns the loop of this thread until `done` or the deadline.
template <class Done>
bool turn_loop_until(Done done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Connections that never send a word (more of them than are kept at once) neither delay a
// later start's hand-over nor stay open past their time-out.
TEST(LocalInstance, SilentPeersHoldUpNoHandOverAndAreClosedAfterTheirTimeOut) {
  using namespace std::chrono_literals;
  TempFolder folder;
  auto first = LocalInstance::claim(folder.path);
  ASSERT_TRUE(first.has_value() && *first);
  std::vector<std::string> requests;
  auto answer_with_echo = [&](const std::string& request) {
    requests.push_back(request);
    return "ok " + request;
  };
  ASSERT_TRUE((*first)->listen(answer_with_echo, 1500ms).has_value());

  std::vector<int> silent;
  for (int i = 0; i < 20; ++i) {
    silent.push_back(connect_to(folder.path));
    ASSERT_GE(silent.back(), 0);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  auto asked = std::chrono::steady_clock::now();
  std::atomic<bool> done = false;
  Result<std::string> answer = fail("not run");
  std::thread later_start([&] {
    answer = LocalInstance::hand_over(folder.path, "show --hidden");
    done = true;
  });
  bool answered = turn_loop_until([&] { return done.load(); }, 10s);
  later_start.join();
  ASSERT_TRUE(answered);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
  EXPECT_EQ(answer, Result<std::string>(std::string("ok show --hidden")));
  EXPECT_EQ(requests, std::vector<std::string>{"show --hidden"});

  // The newest of the silent peers are still open before their time-out; all are closed after it.
  EXPECT_FALSE(closed_by_peer(silent.back()));
  EXPECT_TRUE(turn_loop_until(
      [&] { return std::all_of(silent.begin(), silent.end(), [](int fd) { return closed_by_peer(fd); }); }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 1000ms);
  for (int fd : silent) close(fd);
}

// A request that arrives in pieces is read as it comes, and an answer longer than the socket
// takes at once is sent in full as the peer reads it.
TEST(LocalInstance, ARequestInPiecesAndALongAnswerBothGetThrough) {
  using namespace std::chrono_literals;
  TempFolder folder;
  auto first = LocalInstance::claim(folder.path);
  ASSERT_TRUE(first.has_value() && *first);
  const std::string long_answer(4 << 20, 'a');
  std::string seen;
  ASSERT_TRUE((*first)->listen([&](const std::string& request) {
    seen = request;
    return long_answer;
  }).has_value());

  int peer = connect_to(folder.path);
  ASSERT_GE(peer, 0);
  ASSERT_EQ(send(peer, "sh", 2, 0), 2);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(seen, "");  // half a line is no request yet
  ASSERT_EQ(send(peer, "ow\n", 3, 0), 3);

  std::string received;
  ASSERT_TRUE(turn_loop_until(
      [&] {
        char buffer[65536];
        ssize_t n = recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) received.append(buffer, std::size_t(n));
        return n == 0;
      },
      10s));
  close(peer);
  EXPECT_EQ(seen, "show");
  EXPECT_EQ(received.size(), long_answer.size() + 1);
  EXPECT_EQ(received, long_answer + "\n");
}

// `kelvo <command>` waits for work that takes longer than a silent peer is given (a delayed
// screenshot): the answer comes later, from another thread, and still reaches it.
TEST(LocalInstance, AnAnswerThatComesLaterFromAnotherThreadReachesItsPeer) {
  using namespace std::chrono_literals;
  TempFolder folder;
  EXPECT_FALSE(LocalInstance::is_running(folder.path));
  auto first = LocalInstance::claim(folder.path);
  ASSERT_TRUE(first.has_value() && *first);
  EXPECT_TRUE(LocalInstance::is_running(folder.path));
  std::function<void(std::string)> later;
  std::string seen;
  LocalInstance::LaterHandler keep = [&](const std::string& request, UniqueFd, std::function<void(std::string)> send) {
    seen = request;
    later = std::move(send);
  };
  ASSERT_TRUE((*first)->listen(keep, 300ms).has_value());

  std::atomic<bool> done = false;
  Result<std::string> answer = fail("not run");
  std::thread command([&] {
    answer = LocalInstance::hand_over(folder.path, "full", 10s);
    done = true;
  });
  ASSERT_TRUE(turn_loop_until([&] { return bool(later); }, 5s));
  // Well past the peer time-out, the work finishes on a thread of its own.
  EXPECT_FALSE(turn_loop_until([&] { return done.load(); }, 800ms));
  std::thread([&] { later("done: full"); }).join();
  EXPECT_TRUE(turn_loop_until([&] { return done.load(); }, 5s));
  command.join();
  EXPECT_EQ(seen, "full");
  EXPECT_EQ(answer, Result<std::string>(std::string("done: full")));
  // A second answer to the same peer goes nowhere.
  later("again");
  while (g_main_context_iteration(nullptr, FALSE)) {
  }

  // A start that was only meant to serve a command hands nothing over when one runs.
  auto quiet = LocalInstance::claim(folder.path, "");
  ASSERT_TRUE(quiet.has_value());
  EXPECT_FALSE(*quiet);
}

// Peers beyond the limit push out the oldest idle peer, never one whose request is still being
// carried out: its answer reaches it however many connect meanwhile.
TEST(LocalInstance, APeerWhoseWorkRunsIsNeverPushedOutByNewPeers) {
  using namespace std::chrono_literals;
  TempFolder folder;
  auto first = LocalInstance::claim(folder.path);
  ASSERT_TRUE(first.has_value() && *first);
  std::function<void(std::string)> later;
  LocalInstance::LaterHandler keep = [&](const std::string&, UniqueFd, std::function<void(std::string)> send) {
    later = std::move(send);
  };
  ASSERT_TRUE((*first)->listen(keep, 5s).has_value());

  std::atomic<bool> done = false;
  Result<std::string> answer = fail("not run");
  std::thread command([&] {
    answer = LocalInstance::hand_over(folder.path, "full", 10s);
    done = true;
  });
  ASSERT_TRUE(turn_loop_until([&] { return bool(later); }, 5s));
  std::vector<int> silent;
  for (int i = 0; i < 40; ++i) {
    silent.push_back(connect_to(folder.path));
    ASSERT_GE(silent.back(), 0);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  later("done: full");
  EXPECT_TRUE(turn_loop_until([&] { return done.load(); }, 5s));
  command.join();
  EXPECT_EQ(answer, Result<std::string>(std::string("done: full")));
  // The oldest silent peers made room for the newer ones; the newest is still open.
  EXPECT_TRUE(closed_by_peer(silent.front()));
  EXPECT_FALSE(closed_by_peer(silent.back()));
  for (int fd : silent) close(fd);
}

TEST(LocalInstance, TheLockIsFreeAgainOnceTheFirstHasEnded) {
  TempFolder folder;
  {
    auto first = LocalInstance::claim(folder.path);
    ASSERT_TRUE(first.has_value() && *first);
    ASSERT_TRUE((*first)->listen([](const std::string&) { return std::string(); }).has_value());
  }
  auto next = LocalInstance::claim(folder.path);
  ASSERT_TRUE(next.has_value()) << next.error();
  EXPECT_TRUE(*next);
}

// Without a usable XDG_RUNTIME_DIR: a folder under the temporary folder that nobody could make
// first (another user's folder by the name this user's would have once had stops nothing), the
// same one for every start, and a new one when the one named is gone or no longer private.
TEST(LocalInstance, WithoutARuntimeFolderOneNobodyCouldTakeFirstIsFoundAgainFromHome) {
  TempFolder runtime, temp, state;
  chmod(runtime.path.c_str(), 0777);
  std::string squatted = temp.path + "/com.maelwick.kelvo-" + std::to_string(getuid());
  ASSERT_EQ(mkdir(squatted.c_str(), 0777), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(squatted.c_str(), 65534, 65534), 0);
  }
  testing::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", runtime.path.c_str());
  env.set("TMPDIR", temp.path.c_str());
  env.set("XDG_STATE_HOME", state.path.c_str());

  auto folder = LocalInstance::runtime_folder();
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_TRUE(folder->starts_with(temp.path + "/com.maelwick.kelvo-")) << *folder;
  EXPECT_NE(*folder, squatted);
  struct stat st {};
  ASSERT_EQ(stat(folder->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string note = state.path + "/com.maelwick.kelvo/runtime-folder";
  ASSERT_EQ(stat(note.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(LocalInstance::runtime_folder(), folder);
  auto first = LocalInstance::claim(*folder);
  ASSERT_TRUE(first.has_value() && *first) << (first ? "" : first.error());

  std::filesystem::remove_all(*folder);
  auto again = LocalInstance::runtime_folder();
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_NE(*again, *folder);
  chmod(again->c_str(), 0755);
  auto fresh = LocalInstance::runtime_folder();
  ASSERT_TRUE(fresh.has_value()) << fresh.error();
  EXPECT_NE(*fresh, *again);
  ASSERT_EQ(stat(fresh->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::filesystem::remove_all(*again);
  std::filesystem::remove_all(*fresh);
}

}  // namespace
}  // namespace kelvo::gtk
