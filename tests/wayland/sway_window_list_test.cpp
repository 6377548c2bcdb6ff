#include "platform/wayland/sway_window_list.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// A window node: rect in sway's logical pixels, its title bar's height, and how it shows.
std::string window(int pid, int x, int y, int w, int h, int title = 0, bool visible = true, int fullscreen = 0) {
  return R"({"type":"con","pid":)" + std::to_string(pid) + R"(,"app_id":"a","visible":)" + (visible ? "true" : "false") +
         R"(,"fullscreen_mode":)" + std::to_string(fullscreen) + R"(,"rect":{"x":)" + std::to_string(x) +
         R"(,"y":)" + std::to_string(y) + R"(,"width":)" + std::to_string(w) + R"(,"height":)" + std::to_string(h) +
         R"(},"deco_rect":{"x":0,"y":0,"width":)" + std::to_string(w) + R"(,"height":)" + std::to_string(title) +
         R"(},"nodes":[],"floating_nodes":[]})";
}

std::string output(const char* name, int x, int y, int w, int h, const std::string& tiled, const std::string& floating) {
  return R"({"type":"output","name":")" + std::string(name) + R"(","rect":{"x":)" + std::to_string(x) + R"(,"y":)" +
         std::to_string(y) + R"(,"width":)" + std::to_string(w) + R"(,"height":)" + std::to_string(h) +
         R"(},"nodes":[{"type":"workspace","nodes":[)" + tiled + R"(],"floating_nodes":[)" + floating + "]}]}";
}

}  // namespace

TEST(SwayWindowList, VisibleWindowsTopmostFirstInPhysicalPixelsWithTheirTitleBars) {
  const std::vector<MonitorInfo> monitors{{{0, 0, 1920, 1080}, 1, "LEFT"}, {{1920, 0, 2048, 1536}, 2, "RIGHT"}};
  const std::string tree =
      R"({"type":"root","nodes":[)" +
      output("__i3", 0, 0, 1920, 1080, "", window(11, 0, 0, 500, 500)) + "," +  // the scratchpad
      output("LEFT", 0, 0, 1920, 1080, window(1, 0, 25, 960, 1055, 25) + "," + window(2, 960, 25, 960, 1055, 25, false),
             window(3, 100, 100, 300, 200) + "," + window(4, 200, 150, 300, 200) + "," + window(99, 0, 0, 50, 50)) +
      "," + output("RIGHT", 1920, 0, 1024, 768, window(5, 1920, 0, 1024, 768, 0, true, 1), window(6, 2020, 60, 100, 40, 10)) +
      "]}";
  auto frames = windows_in_sway_tree(tree, monitors, 99);
  ASSERT_TRUE(frames) << frames.error();
  const std::vector<Rect> expected{
      {200, 150, 300, 200},  // floating: the last listed is on top
      {100, 100, 300, 200},
      {0, 0, 960, 1080},       // tiled, its title bar included; the hidden tab and Kelvo's own left out
      {1920, 0, 2048, 1536},   // full screen on the scale 2 output: above its floating one
      {1920 + 200, 100, 200, 100},
  };
  EXPECT_EQ(*frames, expected);
}

TEST(SwayWindowList, AnAnswerThatIsNoTreeFails) {
  EXPECT_FALSE(windows_in_sway_tree("[]", {{{0, 0, 10, 10}, 1, "A"}}, 1));
  EXPECT_FALSE(windows_in_sway_tree("not json", {{{0, 0, 10, 10}, 1, "A"}}, 1));
}
