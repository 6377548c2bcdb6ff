// The windows a shot freezes: clipped to each monitor for its editor, read with the pictures,
// and the shot that opens with the window under the pointer selected.
#include "capture/shot_windows.h"

#include <gtest/gtest.h>

#include <climits>

#include "capture/shot.h"
#include "capture/shot_commands.h"
#include "platform/fake/fake_app.h"

namespace kelvo {
namespace {

std::string text(const std::vector<Rect>& frames) {
  std::string out;
  for (const Rect& r : frames)
    out += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + ";";
  return out;
}

// Two monitors: 100×80 at (0, 0) and 60×50 at (100, -10).
const Rect kLeft{0, 0, 100, 80}, kRight{100, -10, 60, 50};

TEST(WindowsOnPicture, EachMonitorGetsItsPartsInItsOwnPixelsInStackingOrder) {
  const std::vector<Rect> frames = {
      {90, 10, 30, 20},                                 // across both monitors
      {-5, -5, 20, 20},                                 // off the left monitor's top left corner
      {200, 0, 10, 10},                                 // on no monitor
      {0, 80, 10, 10},                                  // touching the left one's bottom edge only
      {INT32_MAX - 5, 0, UINT32_MAX, 10},               // reaching past every coordinate
      {INT32_MIN, INT32_MIN, UINT32_MAX, UINT32_MAX},   // covering everything
  };
  EXPECT_EQ(text(windows_on_picture(frames, kLeft)), "90,10 10x20;0,0 15x15;0,0 100x80;");
  EXPECT_EQ(text(windows_on_picture(frames, kRight)), "0,20 20x20;0,0 60x50;");
  EXPECT_EQ(text(windows_on_picture({}, kLeft)), "");
}

struct ShotWindowsTest : ::testing::Test {
  ShotWindowsTest() {
    f.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 100, 80, {1, 2, 3, 255}),
                                  FakeScreenCapture::solid(100, -10, 60, 50, {4, 5, 6, 255})};
    f.platform.window_list.answer = std::vector<Rect>{{90, 10, 30, 20}, {-5, -5, 20, 20}};
  }
  nlohmann::json info(const char* label) { return nlohmann::json(shot_info(f.app, label).value()); }
  FakeApp f;
};

TEST_F(ShotWindowsTest, EachEditorIsToldTheWindowsOnItsMonitorAsTheShotFroze) {
  start_capture(f.app, 0);
  EXPECT_EQ(f.platform.window_list.reads, 1);
  // Later changes on the desktop do not reach the frozen shot.
  f.platform.window_list.answer = std::vector<Rect>{};
  EXPECT_EQ(info("overlay-0")["windows"], nlohmann::json::parse(R"([{"x": 90, "y": 10, "w": 10, "h": 20},
                                                                      {"x": 0, "y": 0, "w": 15, "h": 15}])"));
  EXPECT_EQ(info("overlay-1")["windows"], nlohmann::json::parse(R"([{"x": 0, "y": 20, "w": 20, "h": 20}])"));
  for (const char* label : {"overlay-0", "overlay-1"}) {
    EXPECT_EQ(info(label)["windowsError"], nullptr);
    EXPECT_EQ(info(label)["selectWindow"], false);
    EXPECT_EQ(info(label)["pointer"], nullptr);
  }
}

TEST_F(ShotWindowsTest, WithoutAListTheShotStillOpensAndTheEditorsAreToldWhy) {
  f.platform.window_list.answer = fail("Windows cannot be picked: the window manager does not list them.");
  start_capture(f.app, CaptureRequest{.select_window = true});
  EXPECT_TRUE(f.platform.notifier.shown.empty());
  ASSERT_EQ(f.platform.windows.events.size(), 1u);
  EXPECT_EQ(f.platform.windows.events[0].first, "shot");
  EXPECT_EQ(info("overlay-1")["windows"], nullptr);
  EXPECT_EQ(info("overlay-1")["windowsError"], "Windows cannot be picked: the window manager does not list them.");

  end_shot(f.app);
  f.app.services.window_list = nullptr;  // a desktop with no way to list windows at all
  start_capture(f.app, 0);
  EXPECT_EQ(info("overlay-0")["windows"], nullptr);
  EXPECT_EQ(info("overlay-0")["windowsError"], "Windows cannot be picked on this desktop.");
}

TEST_F(ShotWindowsTest, AShotForTheWindowUnderThePointerTellsThatMonitorWhereThePointerWas) {
  struct Case {
    std::optional<PointerPosition> pointer;
    nlohmann::json left, right;
  };
  const Case cases[] = {
      {PointerPosition{110.5, 15}, nullptr, {{"x", 10.5}, {"y", 25.0}}},
      {PointerPosition{0, 0}, {{"x", 0.0}, {"y", 0.0}}, nullptr},
      {PointerPosition{100, 39.5}, nullptr, {{"x", 0.0}, {"y", 49.5}}},  // the right one's first column
      {PointerPosition{160, 0}, nullptr, nullptr},  // just past the right monitor
      {std::nullopt, nullptr, nullptr},             // the pointer could not be read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer ? std::to_string(c.pointer->x) + "," + std::to_string(c.pointer->y) : "no pointer");
    FakeApp g;
    g.platform.screens.screens = f.platform.screens.screens;
    g.platform.display.pointer_at = c.pointer;
    start_capture(g.app, CaptureRequest{.select_window = true});
    auto left = nlohmann::json(shot_info(g.app, "overlay-0").value());
    auto right = nlohmann::json(shot_info(g.app, "overlay-1").value());
    EXPECT_EQ(left["selectWindow"], true);
    EXPECT_EQ(right["selectWindow"], true);
    EXPECT_EQ(left["pointer"], c.left);
    EXPECT_EQ(right["pointer"], c.right);
  }
  // Only the shot that asked for it.
  start_capture(f.app, 0);
  EXPECT_EQ(info("overlay-0")["selectWindow"], false);
}

}  // namespace
}  // namespace kelvo
