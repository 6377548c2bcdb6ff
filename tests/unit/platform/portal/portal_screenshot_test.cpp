/*
 * Takes screenshots through a fake portal on a private D-Bus bus and checks the pictures, the
 * error texts and the clean-up of the portal's file. The fake answers each call with a request
 * handle, writes a PNG where the chosen Answer asks for a file, and reports the outcome in a
 * Response signal. The capture under test then cuts that one desktop picture into the monitors
 * that FakeDisplay lists. Since each pixel's colour is computed from its desktop position, a wrong
 * offset shows up as a wrong colour.
 */
#include "platform/portal/portal_screenshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <filesystem>

#include "platform/fake/fake_services.h"
#include "tests/support/private_bus.h"
#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

using testing_support::FakeBusService;
using testing_support::PrivateBus;
namespace fs = std::filesystem;

constexpr const char* kScreenshotXml = R"xml(<node><interface name="org.freedesktop.portal.Screenshot">
  <method name="Screenshot"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
    <arg type="o" direction="out"/></method></interface></node>)xml";

// RefuseWithFile sends a refusal together with a good picture, to see that the file is deleted
// even then. NotPng reports success but leaves a text file. Silence still returns the request
// handle and just never sends the Response.
enum class Answer { Picture, Cancel, Refuse, RefuseWithFile, Silence, NotPng };

// The pixel the fake desktop shows at (x, y): every pixel tells where it is.
uint32_t desktop_pixel(uint32_t x, uint32_t y) { return (x * 7 + y * 13) & 0xFFFFFF; }

// A portal that answers Screenshot as told, writing a PNG of a 30×10 desktop into `folder`.
class FakeScreenshotPortal {
 public:
  FakeScreenshotPortal(const std::string& address, fs::path folder)
      : folder_(std::move(folder)),
        service_(address, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kScreenshotXml,
                 [this](GDBusConnection* bus, GDBusMethodInvocation* call, const std::string&, GVariant* args) {
                   answer_call(bus, call, args);
                 }) {}

  // The atomics let a test change the answer and read the results while answer_call() may be
  // running elsewhere.
  std::atomic<Answer> answer{Answer::Picture};
  std::atomic<int> calls{0};
  std::atomic<bool> saw_non_interactive{false};
  bool ok() const { return service_.ok(); }
  // The name follows the call counter, which goes up before the file is written: after the first
  // call this is shot1.png. For answers that write no file it names a path that was never created.
  fs::path last_file() const { return folder_ / ("shot" + std::to_string(calls.load()) + ".png"); }

 private:
  void answer_call(GDBusConnection* bus, GDBusMethodInvocation* call, GVariant* args) {
    ++calls;
    g_autoptr(GVariant) options = g_variant_get_child_value(args, 1);
    const gchar* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    // Starts as TRUE so that a request which leaves the option out counts as interactive and fails
    // the check in the test.
    gboolean interactive = TRUE;
    g_variant_lookup(options, "interactive", "b", &interactive);
    saw_non_interactive = !interactive;
    std::string sender = g_dbus_method_invocation_get_sender(call) + 1;
    for (char& c : sender)
      if (c == '.') c = '_';
    // The handle follows the caller's name and token: ":1.42" and "t" end in request/1_42/t.
    const std::string handle = std::string("/org/freedesktop/portal/desktop/request/") + sender + "/" + token;
    g_dbus_method_invocation_return_value(call, g_variant_new("(o)", handle.c_str()));

    const Answer a = answer;
    if (a == Answer::Silence) return;
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    if (a == Answer::Picture || a == Answer::RefuseWithFile || a == Answer::NotPng) {
      const fs::path file = last_file();
      if (a == Answer::NotPng)
        std::ofstream(file) << "not a picture";
      else
        write_desktop_png(file);
      g_autofree gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
      g_variant_builder_add(&results, "{sv}", "uri", g_variant_new_string(uri));
    }
    // Response codes: 1 is cancelled by the user, 2 is ended otherwise, 0 is success. NotPng gets
    // 0 on purpose, so the fault can be noticed only by reading the file.
    const uint32_t code = a == Answer::Cancel ? 1 : (a == Answer::Refuse || a == Answer::RefuseWithFile) ? 2 : 0;
    g_dbus_connection_emit_signal(bus, g_dbus_method_invocation_get_sender(call), handle.c_str(),
                                  "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", code, &results), nullptr);
  }

  static void write_desktop_png(const fs::path& file) {
    std::vector<uint8_t> rgb(30 * 10 * 3);
    for (uint32_t y = 0; y < 10; ++y)
      for (uint32_t x = 0; x < 30; ++x) {
        const uint32_t p = desktop_pixel(x, y);
        uint8_t* d = &rgb[(y * 30 + x) * 3];
        // Red takes the high byte and the assignments drop the rest. Pixel (29, 9) is 29*7 + 9*13
        // = 320, or 0x000140, and is stored as 0, 1, 64.
        d[0] = p >> 16, d[1] = p >> 8, d[2] = p;
      }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 30;
    image.height = 10;
    image.format = PNG_FORMAT_RGB;
    // The stride of 0 tells libpng that the rows follow each other without padding, as in rgb.
    png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr);
  }

  fs::path folder_;
  FakeBusService service_;
};

class PortalScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus_) GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(portal_.ok());
    // Two monitors side by side, the second lower and smaller: 20×10 at (0,0), 10×6 at (20,4).
    display_.monitor_list = std::vector<MonitorInfo>{{{0, 0, 20, 10}, 1, "left"}, {{20, 4, 10, 6}, 2, "right"}};
  }

  std::optional<PrivateBus> bus_ = PrivateBus::start();
  // Stands before portal_, which takes its path and writes the pictures there.
  testing::TempFolder temp_;
  FakeScreenshotPortal portal_{bus_ ? bus_->address() : "", temp_.path()};
  FakeDisplay display_;
  // The limit of 1000 ms reappears in the expected text as "within 1 second", so the two must
  // change together.
  PortalScreenshot capture_{display_, std::chrono::milliseconds(1000), bus_ ? bus_->address() : ""};
};

TEST_F(PortalScreenshotTest, CutsTheDesktopIntoTheMonitorsAndDeletesThePortalsFile) {
  ASSERT_TRUE(capture_.open());
  auto pictures = capture_.capture_all();
  ASSERT_TRUE(pictures) << pictures.error();
  EXPECT_TRUE(portal_.saw_non_interactive);
  EXPECT_FALSE(fs::exists(portal_.last_file()));
  ASSERT_EQ(pictures->size(), 2u);
  const MonitorPicture& right = (*pictures)[1];
  EXPECT_EQ(right.name, "right");
  // The scale is passed along but doesn't alter the cut: at scale 2 the right monitor still yields
  // 10×6 pixels.
  EXPECT_EQ(right.scale, 2);
  EXPECT_EQ(right.picture.x, 20);
  EXPECT_EQ(right.picture.y, 4);
  ASSERT_EQ(right.picture.width, 10u);
  ASSERT_EQ(right.picture.height, 6u);
  for (const auto& mp : *pictures) {
    const ScreenPicture& p = mp.picture;
    for (uint32_t y = 0; y < p.height; ++y)
      for (uint32_t x = 0; x < p.width; ++x) {
        const uint8_t* px = &p.pixels[(y * p.width + x) * 4];
        // Adding the picture's origin turns a local pixel into a desktop one. The right monitor's
        // (0, 0) is desktop (20, 4), so its value must be 20*7 + 4*13 = 192.
        const uint32_t want = desktop_pixel(p.x + x, p.y + y);
        ASSERT_EQ((uint32_t(px[0]) << 16) | (px[1] << 8) | px[2], want) << mp.name << " at " << x << "," << y;
      }
  }
}

TEST_F(PortalScreenshotTest, RefusalsAndSilenceBecomeTextsAndTheNextCallWorks) {
  struct Case {
    Answer answer;
    std::string text;
  };
  for (const Case& c : {Case{Answer::Cancel, "The screenshot was cancelled on the desktop."},
                        Case{Answer::Refuse, "The desktop refused the screenshot."},
                        Case{Answer::RefuseWithFile, "The desktop refused the screenshot."},
                        Case{Answer::Silence, "The desktop did not answer the screenshot request within 1 second."},
                        Case{Answer::NotPng, "The desktop's screenshot file is not a PNG picture."}}) {
    portal_.answer = c.answer;
    const auto started = std::chrono::steady_clock::now();
    auto pictures = capture_.capture_all();
    ASSERT_FALSE(pictures) << int(c.answer);
    EXPECT_EQ(pictures.error(), c.text);
    // Leaves two seconds of slack over the limit that the Silence case has to run into.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_FALSE(fs::exists(portal_.last_file())) << "left behind after " << c.text;

    // The same capture object is used again, so a failed request must leave nothing behind that
    // spoils the next one.
    portal_.answer = Answer::Picture;
    auto next = capture_.capture_all();
    ASSERT_TRUE(next) << "after " << c.text << ": " << next.error();
    EXPECT_EQ(next->size(), 2u);
  }
}

TEST(PortalScreenshotNoPortal, SaysTheServiceIsMissing) {
  auto bus = PrivateBus::start();
  if (!bus) GTEST_SKIP() << "dbus-daemon is not installed";
  FakeDisplay display;
  PortalScreenshot capture(display, std::chrono::milliseconds(1000), bus->address());
  auto opened = capture.open();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "The desktop offers no screenshot portal.");
  auto pictures = capture.capture_all();
  ASSERT_FALSE(pictures);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the detail in the brackets open.
  EXPECT_EQ(pictures.error().rfind("The desktop's screenshot service is not there (", 0), 0u) << pictures.error();
}

}  // namespace
}  // namespace kelvo
