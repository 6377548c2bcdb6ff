/*
 * Runs KwinScreenshot against a fake KWin on a private D-Bus daemon. A test fills the fake's
 * outputs and the display's monitor list, then captures: the call carries a pipe, the fake answers
 * with size, stride and format, and the pixels follow through the pipe. The capture turns them
 * into RGBA and adds position and scale from the display's list. Tests that need the bus are
 * skipped where no daemon can be started; the pixel format test needs none.
 */
#include "platform/kde/kwin_screenshot.h"

#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <map>

#include "platform/fake/fake_services.h"
#include "tests/support/private_bus.h"

namespace kelvo {
namespace {

using testing_support::FakeBusService;
using testing_support::PrivateBus;

constexpr const char* kScreenShot2Xml = R"xml(<node><interface name="org.kde.KWin.ScreenShot2">
  <method name="CaptureScreen"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
    <arg type="h" direction="in"/><arg type="a{sv}" direction="out"/></method>
  <method name="CaptureActiveScreen"><arg type="a{sv}" direction="in"/><arg type="h" direction="in"/>
    <arg type="a{sv}" direction="out"/></method></interface></node>)xml";

struct FakeOutput {
  uint32_t width, height;
  uint8_t shade;  // every pixel is B=shade, G=shade+1, R=shade+2, A=255
};

// KWin's screenshot service with some outputs by name (one of them active), writing
// premultiplied ARGB32 rows with 8 bytes of padding each into the pipe after its answer.
class FakeKwin {
 public:
  explicit FakeKwin(const std::string& address)
      : service_(address, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", kScreenShot2Xml,
                 [this](GDBusConnection*, GDBusMethodInvocation* call, const std::string& method, GVariant* args) {
                   answer(call, method, args);
                 }) {}

  // Unlike the counters and flags below, the outputs and the active name are not atomic, so set
  // them before starting a capture.
  std::map<std::string, FakeOutput> outputs;
  std::string active;  // the output CaptureActiveScreen captures
  std::atomic<int> screen_calls{0}, active_calls{0};
  std::atomic<bool> refuse{false};
  std::atomic<bool> asked_native{false};
  std::atomic<bool> asked_cursor{false};
  bool ok() const { return service_.ok(); }

 private:
  // Serves both methods: reads the arguments, notes the options for the test, then sends an error
  // or an answer followed by pixels. Each path has to reach the close at the end.
  void answer(GDBusMethodInvocation* call, const std::string& method, GVariant* args) {
    const gchar* name = active.c_str();
    g_autoptr(GVariant) options = nullptr;
    gint32 handle = -1;
    if (method == "CaptureActiveScreen") {
      ++active_calls;
      g_variant_get(args, "(@a{sv}h)", &options, &handle);
    } else {
      ++screen_calls;
      // &s borrows the name from args without copying it, while @a{sv} hands over a reference that
      // g_autoptr releases.
      g_variant_get(args, "(&s@a{sv}h)", &name, &options, &handle);
    }
    // g_variant_lookup leaves its target alone when the key is missing, so an option that was not
    // sent counts as false.
    gboolean native = FALSE, cursor = FALSE;
    g_variant_lookup(options, "native-resolution", "b", &native);
    g_variant_lookup(options, "include-cursor", "b", &cursor);
    asked_native = native;
    asked_cursor = cursor;
    GUnixFDList* fds = g_dbus_message_get_unix_fd_list(g_dbus_method_invocation_get_message(call));
    // The handle is an index into the message's descriptor list, not a descriptor.
    // g_unix_fd_list_get returns a duplicate, which this method owns and must close.
    const int fd = fds ? g_unix_fd_list_get(fds, handle, nullptr) : -1;
    // Refusal is tested before the name, so it wins even for an output that exists.
    if (refuse) {
      g_dbus_method_invocation_return_dbus_error(call, "org.kde.KWin.ScreenShot2.Error.NoAuthorized",
                                                 "The process is not authorized to take a screenshot");
    } else if (!outputs.contains(name)) {
      g_dbus_method_invocation_return_dbus_error(call, "org.kde.KWin.ScreenShot2.Error.InvalidScreen",
                                                 "Invalid screen requested");
    } else {
      const FakeOutput& o = outputs.at(name);
      // The padding makes a row longer than its pixels: 200 pixels take 808 bytes, not 800, so a
      // reader has to go by the stride.
      const uint32_t stride = o.width * 4 + 8;
      GVariantBuilder results;
      g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&results, "{sv}", "type", g_variant_new_string("raw"));
      g_variant_builder_add(&results, "{sv}", "width", g_variant_new_uint32(o.width));
      g_variant_builder_add(&results, "{sv}", "height", g_variant_new_uint32(o.height));
      g_variant_builder_add(&results, "{sv}", "stride", g_variant_new_uint32(stride));
      // kwin_pixels_to_rgba reads format 6 as blue, green, red, alpha, the order in which the
      // bytes are written below.
      g_variant_builder_add(&results, "{sv}", "format", g_variant_new_uint32(6));
      g_variant_builder_add(&results, "{sv}", "screen", g_variant_new_string(name));
      // The answer goes out before any pixel: a large picture fills the pipe and blocks write, so
      // a client that waits for the answer before reading would otherwise hang along with the
      // fake. This call also takes over the invocation, which must not be used afterwards.
      g_dbus_method_invocation_return_value(call, g_variant_new("(a{sv})", &results));
      std::vector<uint8_t> rows(size_t{stride} * o.height, 0);
      for (uint32_t y = 0; y < o.height; ++y)
        for (uint32_t x = 0; x < o.width; ++x) {
          uint8_t* p = &rows[y * stride + x * 4];
          p[0] = o.shade, p[1] = o.shade + 1, p[2] = o.shade + 2, p[3] = 255;
        }
      // write may take only part of the data, so the loop goes on from where it stopped. Without a
      // descriptor nothing is written.
      for (size_t done = 0; fd >= 0 && done < rows.size();) {
        const ssize_t n = write(fd, rows.data() + done, rows.size() - done);
        if (n <= 0) break;
        done += size_t(n);
      }
    }
    // Needed after errors too: while this duplicate stays open, the reader cannot see the end of
    // the stream.
    if (fd >= 0) close(fd);
  }

  FakeBusService service_;
};

class KwinScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus_) GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(kwin_.ok());
  }
  // Declared first because the fake and the capture use its address, and members are destroyed in
  // reverse, so both are gone before the bus is. The members are built even when no bus starts,
  // hence the checks on bus_; SetUp then skips the test.
  std::optional<PrivateBus> bus_ = PrivateBus::start();
  FakeKwin kwin_{bus_ ? bus_->address() : ""};
  FakeDisplay display_;
  bool pointer_ = false;
  // The lambda reads pointer_ at the time of the call, so a test can switch the cursor on after
  // the capture is built.
  KwinScreenshot capture_{display_, [this] { return pointer_; }, std::chrono::milliseconds(2000),
                          bus_ ? bus_->address() : ""};
};

TEST_F(KwinScreenshotTest, EveryOutputIsAskedByNameAndPlacedWhereTheDisplaySaysInRgba) {
  // The second output is larger than the pipe's buffer holds at once.
  kwin_.outputs = {{"DP-1", {16, 8, 10}}, {"HDMI-A-1", {200, 120, 40}}};
  // At scale 2, the second monitor's 100×60 here matches the 200×120 pixels that the fake sends:
  // 120 rows of 808 bytes, 96,960 in all.
  display_.monitor_list = std::vector<MonitorInfo>{{{0, 0, 16, 8}, 1, "DP-1"}, {{16, 0, 100, 60}, 2, "HDMI-A-1"}};
  pointer_ = true;
  ASSERT_TRUE(capture_.open());
  auto pictures = capture_.capture_all();
  ASSERT_TRUE(pictures) << pictures.error();
  EXPECT_TRUE(kwin_.asked_native);
  EXPECT_TRUE(kwin_.asked_cursor);
  ASSERT_EQ(pictures->size(), 2u);
  const MonitorPicture& second = (*pictures)[1];
  EXPECT_EQ(second.name, "HDMI-A-1");
  EXPECT_EQ(second.scale, 2);
  EXPECT_EQ(second.picture.x, 16);
  EXPECT_EQ(second.picture.width, 200u);  // native pixels, as KWin sent them
  EXPECT_EQ(second.picture.height, 120u);
  const auto& px = second.picture.pixels;
  ASSERT_EQ(px.size(), 200u * 120 * 4);
  // Shade 40 is sent as 40, 41, 42, 255 and must come out with red first. Taking the last pixel
  // shows that reading went on beyond the first pipeful.
  EXPECT_EQ(std::vector<uint8_t>(px.end() - 4, px.end()), (std::vector<uint8_t>{42, 41, 40, 255}));
  EXPECT_EQ(std::vector<uint8_t>((*pictures)[0].picture.pixels.begin(), (*pictures)[0].picture.pixels.begin() + 4),
            (std::vector<uint8_t>{12, 11, 10, 255}));
}

TEST_F(KwinScreenshotTest, RefusalAndAnUnknownOutputBecomeTextsAndTheNextCallWorks) {
  kwin_.outputs = {{"DP-1", {4, 2, 0}}};
  display_.monitor_list = std::vector<MonitorInfo>{{{0, 0, 4, 2}, 1, "DP-1"}};
  kwin_.refuse = true;
  auto refused = capture_.capture_all();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "KDE does not let Kelvo take screenshots: Kelvo's installed desktop entry must grant it.");

  kwin_.refuse = false;
  // The display lists DP-9 but the fake has no such output. Only the authorization error gets a
  // text of its own; this one is quoted inside a general message.
  display_.monitor_list = std::vector<MonitorInfo>{{{0, 0, 4, 2}, 1, "DP-9"}};
  auto unknown = capture_.capture_all();
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "KDE's screenshot service failed (Invalid screen requested).");

  // The same capture object serves all three calls, so anything a failure left behind would show
  // here.
  display_.monitor_list = std::vector<MonitorInfo>{{{0, 0, 4, 2}, 1, "DP-1"}};
  EXPECT_TRUE(capture_.capture_all());
}

TEST_F(KwinScreenshotTest, TheActiveScreenComesInOneCallPlacedOnTheMonitorKwinNames) {
  kwin_.outputs = {{"DP-1", {16, 8, 10}}, {"HDMI-A-1", {30, 20, 40}}};
  kwin_.active = "HDMI-A-1";
  display_.monitor_list = std::vector<MonitorInfo>{{{0, 0, 16, 8}, 1, "DP-1"}, {{16, 0, 15, 10}, 2, "HDMI-A-1"}};
  pointer_ = true;
  auto current = capture_.capture_current();
  ASSERT_TRUE(current) << current.error();
  // The outer value tells success from error, the inner one whether there is a picture.
  ASSERT_TRUE(*current);
  const MonitorPicture& picture = **current;
  EXPECT_EQ(kwin_.active_calls.load(), 1);
  // The answer itself names the screen, which is enough to find position and scale in the
  // display's list without a second call.
  EXPECT_EQ(kwin_.screen_calls.load(), 0);
  EXPECT_TRUE(kwin_.asked_cursor);
  EXPECT_EQ(picture.name, "HDMI-A-1");
  EXPECT_EQ(picture.scale, 2);
  EXPECT_EQ(std::pair(picture.picture.x, picture.picture.y), std::pair(16, 0));
  EXPECT_EQ(std::pair(picture.picture.width, picture.picture.height), std::pair(30u, 20u));
  EXPECT_EQ(std::vector<uint8_t>(picture.picture.pixels.begin(), picture.picture.pixels.begin() + 4),
            (std::vector<uint8_t>{42, 41, 40, 255}));

  kwin_.refuse = true;
  auto refused = capture_.capture_current();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "KDE does not let Kelvo take screenshots: Kelvo's installed desktop entry must grant it.");
}

// The bus runs but no FakeKwin is created, so nobody owns KWin's name on it.
TEST(KwinScreenshotNoKwin, OpeningSaysTheServiceIsMissing) {
  auto bus = PrivateBus::start();
  if (!bus) GTEST_SKIP() << "dbus-daemon is not installed";
  FakeDisplay display;
  KwinScreenshot capture(display, {}, std::chrono::milliseconds(1000), bus->address());
  auto opened = capture.open();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "KWin's screenshot service is not running.");
}

TEST(KwinPixels, FormatsAreReadInTheirByteOrder) {
  const std::vector<uint8_t> raw = {1, 2, 3, 4};
  struct Case {
    uint32_t format;
    std::vector<uint8_t> want;
  };
  // From the bytes 1, 2, 3, 4, formats 4 and 6 swap the first and third, 16 and 17 keep the order;
  // 4 and 16 set alpha to 255, while 6 and 17 keep the 4.
  for (const Case& c : {Case{4, {3, 2, 1, 255}}, Case{6, {3, 2, 1, 4}}, Case{16, {1, 2, 3, 255}},
                        Case{17, {1, 2, 3, 4}}}) {
    auto rgba = kwin_pixels_to_rgba(raw, 1, 1, 4, c.format);
    ASSERT_TRUE(rgba) << c.format;
    EXPECT_EQ(*rgba, c.want) << c.format;
  }
  EXPECT_FALSE(kwin_pixels_to_rgba(raw, 1, 1, 4, 3));           // an indexed format
  // Two pixels with a stride of 8 need 8 bytes, but raw holds 4.
  EXPECT_FALSE(kwin_pixels_to_rgba(raw, 2, 1, 8, 17));          // shorter than it says
}

}  // namespace
}  // namespace kelvo
