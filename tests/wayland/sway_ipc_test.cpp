/*
 * Tests the sway IPC client at three levels: the bytes of a message, the search for the focused
 * output in a JSON reply, and the whole exchange over a Unix socket. For the exchange, FakeSway
 * serves one connection from a thread, sends a prepared answer and records the request. Good
 * replies are built with sway_ipc_message itself, so the test with literal bytes is what pins the
 * format down.
 */
#include "platform/wayland/sway_ipc.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

// A listening socket in a fresh folder that answers one client with `answer` (nothing at all
// when `answer` is empty), as a stand-in for sway.
class FakeSway {
 public:
  // The socket is already listening when the constructor returns, so a client can connect at once,
  // even before the thread reaches accept.
  explicit FakeSway(std::string answer) {
    char dir[] = "/tmp/kelvo-fake-sway-XXXXXX";
    dir_ = mkdtemp(dir);
    path_ = dir_ + "/ipc.sock";
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    listen(fd_, 1);
    // Without a thread nobody accepts, yet the client's connect still succeeds through the
    // backlog; it then waits for a reply until its own limit.
    if (!answer.empty()) {
      server_ = std::thread([this, answer] {
        const int client = accept(fd_, nullptr, nullptr);
        // A request without payload: 6 bytes of magic, 4 of length and 4 of type.
        char request[14];
        if (recv(client, request, sizeof request, MSG_WAITALL) == sizeof request)
          request_.assign(request, sizeof request);
        // MSG_NOSIGNAL keeps a client that has already hung up from ending the test process with
        // SIGPIPE.
        send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        close(client);
      });
    }
  }
  ~FakeSway() {
    // The thread uses fd_, so it must finish before the close. With a non-empty answer this waits
    // until some client has connected.
    if (server_.joinable()) server_.join();
    close(fd_);
    std::filesystem::remove_all(dir_);
  }
  const std::string& path() const { return path_; }
  std::string request() {
    // Joining first makes request_ complete before it is read. It works once per object, and not
    // on a silent one, since joining a thread that isn't joinable throws.
    server_.join();
    return request_;
  }

 private:
  std::string dir_, path_, request_;
  int fd_ = -1;
  std::thread server_;
};

std::string reply(std::string_view json) { return sway_ipc_message(kSwayGetOutputs, json); }

}  // namespace

TEST(SwayIpc, MessagesAreMagicLengthAndTypeInHostOrder) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded zero bytes, where a plain C string would end at the first.
  EXPECT_EQ(sway_ipc_message(3, ""), "i3-ipc\0\0\0\0\3\0\0\0"s);
  EXPECT_EQ(sway_ipc_message(3, "[]"), "i3-ipc\2\0\0\0\3\0\0\0[]"s);
}

TEST(SwayIpc, FindsTheFocusedOutputInTheReply) {
  struct Case {
    const char* json;
    const char* name;  // nullptr: an error
  } cases[] = {
      {R"([{"name":"HEADLESS-1","focused":false},{"name":"HEADLESS-2","focused":true}])", "HEADLESS-2"},
      {R"([{"name":"DP-1","active":false},{"name":"DP-2","focused":true,"active":true}])", "DP-2"},
      {R"([{"name":"HEADLESS-1","focused":false}])", nullptr},
      {R"([{"focused":true}, "odd", {"name":"X","focused":"yes"}])", nullptr},
      {R"({"name":"HEADLESS-1","focused":true})", nullptr},
      {"not json", nullptr},
  };
  for (const auto& c : cases) {
    auto name = focused_output_in(c.json);
    if (c.name) {
      ASSERT_TRUE(name) << c.json << ": " << name.error();
      EXPECT_EQ(*name, c.name);
    } else {
      EXPECT_FALSE(name) << c.json;
    }
  }
}

TEST(SwayIpc, AsksOverTheSocketAndReadsTheAnswer) {
  FakeSway sway(reply(R"([{"name":"A","focused":false},{"name":"B","focused":true}])"));
  auto name = sway_focused_output(sway.path());
  ASSERT_TRUE(name) << name.error();
  EXPECT_EQ(*name, "B");
  EXPECT_EQ(sway.request(), sway_ipc_message(3, ""));
}

TEST(SwayIpc, FailsWithinTheLimitWhenSwayIsSilentAbsentOrGarbled) {
  {
    FakeSway silent("");
    const auto start = std::chrono::steady_clock::now();
    auto name = sway_focused_output(silent.path(), 300ms);
    EXPECT_FALSE(name);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  }
  {
    // Eight bytes hold the magic and half of the length, so the stream ends inside the header.
    FakeSway cut_short(reply("[]").substr(0, 8));
    EXPECT_FALSE(sway_focused_output(cut_short.path(), 1s));
  }
  {
    FakeSway wrong_type(sway_ipc_message(0, "[]"));
    EXPECT_FALSE(sway_focused_output(wrong_type.path(), 1s));
  }
  auto absent = sway_focused_output("/nonexistent/sway.sock");
  ASSERT_FALSE(absent);
  EXPECT_NE(absent.error().find("Cannot connect to sway at /nonexistent/sway.sock"), std::string::npos) << absent.error();
}
