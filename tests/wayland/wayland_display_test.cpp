#include "platform/wayland/wayland_display.h"

#include <gtest/gtest.h>

#include <tuple>

namespace kelvo {
namespace {

auto shape(const MonitorInfo& m) { return std::tuple{m.name, m.area.x, m.area.y, m.area.width, m.area.height, m.scale}; }

TEST(WaylandDisplay, OutputsBecomeMonitorsInTheOrderCapturesComeIn) {
  // Listed right one first; a scale-2 output turned a quarter (mode 1280x1024 → 1024x1280
  // physical, 512x640 logical) beside a scale-1 one: each right after its neighbour.
  std::vector<OutputPlace> places{
      {"RIGHT", 1920, 0, 512, 640, 1024, 1280, 2},
      {"LEFT", 0, 0, 1920, 1080, 1920, 1080, 1},
      {"NOMODE", 0, 1080, 100, 50, 0, 0, 2},  // no mode heard: the logical size at its scale
  };
  auto monitors = monitors_from_places(places);
  ASSERT_EQ(monitors.size(), 3u);
  EXPECT_EQ(shape(monitors[0]), (std::tuple{std::string("LEFT"), 0, 0, 1920u, 1080u, 1.0f}));
  EXPECT_EQ(shape(monitors[1]), (std::tuple{std::string("NOMODE"), 0, 1080, 200u, 100u, 2.0f}));
  EXPECT_EQ(shape(monitors[2]), (std::tuple{std::string("RIGHT"), 1920, 0, 1024u, 1280u, 2.0f}));
}

TEST(WaylandDisplay, TheCurrentMonitorIsTheNamedOneElseWhereThePointerWasSeenElseTheFirst) {
  std::vector<MonitorInfo> monitors{{{0, 0, 1920, 1080}, 1, "A"}, {{1920, 0, 1280, 1024}, 1, "B"}};
  struct Case {
    std::optional<std::string> name;
    std::optional<Rect> seen;
    std::string expected;
  } cases[] = {
      {"B", std::nullopt, "B"},
      {"B", Rect{0, 0, 1920, 1080}, "B"},        // the compositor's answer wins
      {"GONE", Rect{1920, 0, 1280, 1024}, "B"},  // an unknown name falls through
      {std::nullopt, Rect{1920, 0, 1280, 1024}, "B"},
      {std::nullopt, Rect{1900, 0, 200, 100}, "B"},  // not exactly a monitor: where its centre is
      {std::nullopt, Rect{9000, 0, 10, 10}, "A"},
      {std::nullopt, std::nullopt, "A"},
  };
  for (const Case& c : cases) {
    auto got = pick_current_monitor(monitors, c.name, c.seen);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name, c.expected) << c.name.value_or("-") << (c.seen ? " seen" : "");
  }
  EXPECT_FALSE(pick_current_monitor({}, "A", std::nullopt));
}

}  // namespace
}  // namespace kelvo
