#include "output/pin_shot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "capture/shot.h"
#include "tests/unit/output/decoded_picture.h"
#include "platform/fake/fake_app.h"

namespace kelvo {
namespace fs = std::filesystem;
namespace {

// The length is given apart from the size headers so that a test can send a body that does not
// match them.
CommandCall pin_call(std::map<std::string, std::string> headers, std::size_t length) {
  CommandCall call{.name = "pin_shot", .window = "overlay-1"};
  call.raw = RawBody{.bytes = std::vector<uint8_t>(length, 7), .headers = std::move(headers)};
  return call;
}

std::vector<uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An open shot on two monitors side by side; the second one's picture starts at x = 4.
struct PinTest : ::testing::Test {
  PinTest() {
    // The process id keeps test processes running at the same time out of each other's folders.
    root = fs::path(::testing::TempDir()) / ("kelvo-pin-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    f.platform.folders.pictures = (root / "Pictures").string();
    f.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 4, 2, {1, 1, 1, 255}),
                                  FakeScreenCapture::solid(4, 0, 3, 3, {2, 2, 2, 255})};
    f.platform.display.pointer_at = PointerPosition{-50, -50};
    start_capture(f.app, 0);
    for (auto label : {"overlay-0", "overlay-1"}) f.platform.windows.window(label).visible = true;
    // Drops what opening the shot recorded, so that a refused pin can be checked by an empty event
    // list.
    f.platform.windows.events.clear();
  }
  ~PinTest() override { fs::remove_all(root); }

  bool shot_open() {
    return f.app.shared.current_shot.with_locked([](CurrentShot& s) { return s.pictures != nullptr; }).value();
  }

  fs::path root;
  FakeApp f;
};

TEST_F(PinTest, PinsOpenWhereTheSelectionWasOnTheDesktopAndEndTheShot) {
  struct Case {
    std::string left, top;
    int32_t x, y;
  };
  // A place past the monitor's picture is held at its edge.
  const Case cases[] = {{"1", "2", 5, 2}, {"0", "0", 4, 0}, {"99", "4294967295", 7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left + "," + c.top);
    // The pin of the case before ended its shot, so each case needs a new one.
    start_capture(f.app, 0);
    CommandCall call = pin_call({{"x-width", "2"}, {"x-height", "1"}, {"x-left", c.left}, {"x-top", c.top}}, 8);
    ASSERT_TRUE(pin_shot(f.app, call, 1));
    const PinPicture& pin = f.platform.pins.pins.back();
    EXPECT_EQ(std::make_tuple(pin.x, pin.y, pin.width, pin.height), std::make_tuple(c.x, c.y, 2u, 1u));
    EXPECT_EQ(pin.rgba, std::vector<uint8_t>(8, 7));
    EXPECT_FALSE(shot_open());
    EXPECT_EQ(f.platform.windows.events.back().first, "shot-end");
  }
  EXPECT_EQ(f.platform.pins.pins.size(), 3u);  // each stays open
}

TEST_F(PinTest, RefusedPinsLeaveTheEditorOpen) {
  using H = std::map<std::string, std::string>;
  struct Case {
    H headers;
    std::size_t length;
    std::string error;
  };
  const H whole = {{"x-width", "2"}, {"x-height", "1"}, {"x-left", "0"}, {"x-top", "0"}};
  // Works on a copy, since the complete headers are used again for the short body and after the
  // loop.
  auto without = [&](const char* name) {
    H h = whole;
    h.erase(name);
    return h;
  };
  const Case cases[] = {
      {without("x-left"), 8, "Missing x-left."},
      {without("x-top"), 8, "Missing x-top."},
      {without("x-height"), 8, "Missing x-height."},
      {whole, 7, "The picture is incomplete."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // No new capture is needed between the cases, because no refusal may end the shot; the checks
    // after the loop cover them all together.
    CommandCall call = pin_call(c.headers, c.length);
    EXPECT_EQ(pin_shot(f.app, call, 1).error(), c.error);
  }
  // Here the request is complete and opening the pin itself fails. The shot must survive that too,
  // so it may end only once the pin is open.
  f.platform.pins.error = "no windows";
  CommandCall call = pin_call(whole, 8);
  EXPECT_EQ(pin_shot(f.app, call, 1).error(), "no windows");
  EXPECT_TRUE(f.platform.pins.pins.empty());
  EXPECT_TRUE(shot_open());
  EXPECT_TRUE(f.platform.windows.events.empty());

  // Without a picture for that editor there is no place to pin at.
  f.platform.pins.error.reset();
  end_shot(f.app);
  CommandCall late = pin_call(whole, 8);
  EXPECT_EQ(pin_shot(f.app, late, 1).error(), "The screenshot is gone.");
  EXPECT_TRUE(f.platform.pins.pins.empty());
}

TEST_F(PinTest, ThePinsMenuCopiesAndSavesItsPicture) {
  connect_pin_actions(f.app);
  const std::vector<uint8_t> rgba = {10, 20, 30, 255, 40, 50, 60, 255};
  f.platform.pins.actions.copy(rgba, 2, 1);
  ASSERT_TRUE(f.platform.clipboard.image);
  EXPECT_EQ(f.platform.clipboard.image->rgba, rgba);

  // Save goes through the dialog in the save folder, in the format of the settings.
  fs::path chosen = root / "Pictures" / "Kelvo" / "pinned";
  f.platform.dialogs.answers.push_back(std::optional<std::string>(chosen.string()));
  f.platform.pins.actions.save(rgba, 2, 1);
  ASSERT_EQ(f.platform.dialogs.save_requests.size(), 1u);
  EXPECT_EQ(f.platform.dialogs.save_requests[0].suggested_name, "Kelvo 2026-12-14 09-05-07.png");
  auto decoded = testing_support::decode_png(read_bytes(chosen.string() + ".png"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->rgba, rgba);
  EXPECT_FALSE(f.app.shared.busy);

  // Cancelled: nothing said. While another dialog or capture is under way: refused, and said.
  f.platform.pins.actions.save(rgba, 2, 1);
  f.app.shared.busy = true;
  f.platform.pins.actions.save(rgba, 2, 1);
  EXPECT_EQ(f.platform.dialogs.save_requests.size(), 2u);
  EXPECT_EQ(f.platform.notifier.bodies(),
            (std::vector<std::string>{"Copied. Paste it with Ctrl+V.", "Saved: " + chosen.filename().string() + ".png",
                                      "Kelvo is busy. Try again."}));
}

}  // namespace
}  // namespace kelvo
