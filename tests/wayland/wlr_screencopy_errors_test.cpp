// The screen copy client against a fake compositor: the whole road on a tiny output, and a
// clear error (never a hang) for each way a compositor can fall short.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/wayland/wlr_screencopy.h"
#include "tests/wayland/fake_compositor.h"

using namespace kelvo;
using namespace std::chrono_literals;
using testing_support::FakeCompositor;

// One client captures twice, so the second round runs on whatever state the first left behind.
TEST(WlrScreencopy, CopiesTheOutputUprightAndAgainIntoTheSameBuffer) {
  auto compositor = FakeCompositor::start({});
  ASSERT_TRUE(compositor);
  WlrScreencopy copier(compositor->socket_path().c_str());
  for (int round = 0; round < 2; ++round) {
    auto pictures = copier.capture_all();
    ASSERT_TRUE(pictures) << pictures.error();
    ASSERT_EQ(pictures->size(), 1u);
    const MonitorPicture& m = pictures->front();
    EXPECT_EQ(m.name, "FAKE-1");
    EXPECT_EQ(m.picture.x, 0);
    EXPECT_EQ(m.picture.width, FakeCompositor::kWidth);
    EXPECT_EQ(m.picture.height, FakeCompositor::kHeight);
    EXPECT_FLOAT_EQ(m.scale, 1);
    // The fake writes bottom-up and says so: the picture must come out top row first.
    const std::vector<uint8_t> expected = {255, 0,    0,    255, 0,    255,  0,    255, 0,    0,   255,
                                           255, 255,  255,  255, 255, 0x10, 0x20, 0x30, 255,  0x40, 0x50,
                                           0x60, 255, 0x70, 0x80, 0x90, 255,  0,    0,    0,    255};
    // Each xRGB word becomes R, G, B and an opaque alpha: 0x00102030 gives 0x10, 0x20, 0x30, 255.
    // The all-zero last pixel still gets alpha 255.
    EXPECT_EQ(m.picture.pixels, expected) << "round " << round;
  }
  // Two requests for two rounds: the second picture was copied afresh, not handed out again from
  // the first.
  EXPECT_EQ(compositor->copies_asked(), 2);
}

TEST(WlrScreencopy, SaysWhatTheCompositorLacksOrRefuses) {
  struct Case {
    const char* what;
    // The designated initialisers below leave the other options at their defaults, so each case
    // has a single shortcoming.
    FakeCompositor::Options options;
    const char* error;
  } cases[] = {
      {"no screen copy", {.screen_copy = false}, "The compositor offers no screen copy."},
      {"no shared memory", {.shared_memory = false}, "The compositor offers no shared memory buffers for screen copies."},
      {"refused", {.copy = FakeCompositor::Copy::refuse}, "The compositor could not copy output FAKE-1."},
      {"10-bit only",
       {.copy = FakeCompositor::Copy::unreadable_format},
       "The compositor offers copies of output FAKE-1 only in pixel format 0x30335258, which Kelvo cannot read."},
      {"never answers", {.copy = FakeCompositor::Copy::never_answer}, "The compositor did not answer within 0.3 s."},
  };
  for (const auto& c : cases) {
    auto compositor = FakeCompositor::start(c.options);
    ASSERT_TRUE(compositor);
    // Declared after the compositor, so it is destroyed first and the client is gone before the
    // server stops. The 300ms limit is the 0.3 s in the last case's message.
    WlrScreencopy copier(compositor->socket_path().c_str(), 300ms);
    auto pictures = copier.capture_all();
    ASSERT_FALSE(pictures) << c.what;
    // Comparing the whole message proves that the capture failed for the intended reason, not
    // because of some other error in the setup.
    EXPECT_EQ(pictures.error(), c.error) << c.what;
  }
}

TEST(WlrScreencopy, GivesUpOnASocketThatNeverAnswersAndOnNoSocket) {
  char dir[] = "/tmp/kelvo-silent-wayland-XXXXXX";
  // mkdtemp writes the generated name into dir itself, which is why dir is an array and can be
  // used as the path afterwards.
  ASSERT_TRUE(mkdtemp(dir));
  const std::string path = std::string(dir) + "/wayland-silent";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  listen(fd, 1);  // connections wait in the backlog and nobody ever reads them

  const auto start = std::chrono::steady_clock::now();
  // Connecting succeeds here because the kernel queues the connection, so it is the wait for an
  // answer that has to run out. The temporary client is destroyed at the end of this statement,
  // before fd is closed.
  auto silent = WlrScreencopy(path.c_str(), 300ms).capture_all();
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error(), "The compositor did not answer within 0.3 s.");
  // Well above the 300ms limit, to allow for a slow machine while still catching a hang.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  close(fd);
  std::filesystem::remove_all(dir);

  // The folder was removed above, so nothing exists at this path. The temporary string lives until
  // the end of the full expression, which keeps the c_str() pointer valid during the capture.
  auto absent = WlrScreencopy((std::string(dir) + "/gone").c_str()).capture_all();
  ASSERT_FALSE(absent);
  EXPECT_TRUE(absent.error().starts_with("Cannot connect to the Wayland display ")) << absent.error();
}
