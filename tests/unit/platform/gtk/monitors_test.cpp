#include "platform/gtk/monitors.h"

#include <gtest/gtest.h>

namespace kelvo::gtk {
namespace {

MonitorArea area(int x, int y, int w, int h, int scale) { return {{x, y, w, h}, {x, y, w, h}, scale}; }

TEST(Monitors, PhysicalPointsFindTheirMonitorByScaledGeometry) {
  // A 1920×1080 monitor at scale 1 and, to its right, a 3840×2160 one at scale 2
  // (GDK reports it as 1920×1080 logical at x = 1920).
  std::vector<MonitorArea> monitors{area(0, 0, 1920, 1080, 1), area(1920, 0, 1920, 1080, 2)};
  EXPECT_EQ(monitor_at_physical(monitors, 0, 0), 0u);
  EXPECT_EQ(monitor_at_physical(monitors, 1919.5, 1079), 0u);
  EXPECT_EQ(monitor_at_physical(monitors, 3840, 0), 1u);
  EXPECT_EQ(monitor_at_physical(monitors, 7679, 2159), 1u);
  EXPECT_EQ(monitor_at_physical(monitors, 7680, 0), std::nullopt);
  EXPECT_EQ(monitor_at_physical(monitors, 3840, 2160), std::nullopt);
  EXPECT_EQ(monitor_at_physical(monitors, -1, 0), std::nullopt);
  EXPECT_EQ(monitor_at_physical({}, 0, 0), std::nullopt);
}

TEST(Monitors, MonitorAreasFindTheirMonitorAlsoWhenScalesAreMixed) {
  // Scale 2 on the left (1920×1080 logical, 3840×2160 physical) and scale 1 to its right at
  // logical 1920: a Wayland compositor places the right one at physical 3840, beyond where
  // its own scale would put it.
  std::vector<MonitorArea> monitors{area(0, 0, 1920, 1080, 2), area(1920, 0, 1920, 1080, 1)};
  EXPECT_EQ(monitor_for_area(monitors, {0, 0, 3840, 2160}), 0u);
  EXPECT_EQ(monitor_for_area(monitors, {3840, 0, 1920, 1080}), 1u);
  EXPECT_EQ(monitor_for_area(monitors, {7680, 0, 1920, 1080}), std::nullopt);
  // Scale 1 on the left, a 1024×768 logical output at scale 2 right beside it: its picture
  // starts at physical 1920, where the first monitor's logical geometry would be at scale 2.
  std::vector<MonitorArea> beside{area(0, 0, 1920, 1080, 1), area(1920, 0, 1024, 768, 2)};
  EXPECT_EQ(monitor_for_area(beside, {0, 0, 1920, 1080}), 0u);
  EXPECT_EQ(monitor_for_area(beside, {1920, 0, 2048, 1536}), 1u);
}

TEST(Monitors, PhysicalRectanglesBecomeLogicalByTheScale) {
  struct Case {
    Rect physical;
    int scale;
    GdkRectangle logical;
  } cases[] = {
      {{0, 0, 1920, 1080}, 1, {0, 0, 1920, 1080}},
      {{3840, 0, 3840, 2160}, 2, {1920, 0, 1920, 1080}},
      {{-3840, -2160, 3840, 2160}, 2, {-1920, -1080, 1920, 1080}},
      {{1, 1, 3, 3}, 2, {0, 0, 2, 2}},  // odd pixels round outwards
      {{0, 0, 100, 100}, 0, {0, 0, 100, 100}},
  };
  for (auto& c : cases) {
    auto got = physical_to_logical(c.physical, c.scale);
    EXPECT_EQ((std::array{got.x, got.y, got.width, got.height}),
              (std::array{c.logical.x, c.logical.y, c.logical.width, c.logical.height}))
        << c.physical.x << "," << c.physical.y << " scale " << c.scale;
  }
}

}  // namespace
}  // namespace kelvo::gtk
