#include "platform/gtk/frozen_surfaces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace kelvo::gtk {
namespace {

int width_of(const CairoSurfacePtr& s) { return cairo_image_surface_get_width(s.get()); }
int height_of(const CairoSurfacePtr& s) { return cairo_image_surface_get_height(s.get()); }

TEST(FrozenSurfaces, ASurfaceIsMadeReadyAtTheSizeEachWindowHadLastTime) {
  FrozenSurfaces surfaces;
  surfaces.prepare();  // no window known yet: nothing to make
  EXPECT_FALSE(surfaces.take("overlay-0", 640, 480));
  EXPECT_FALSE(surfaces.take("overlay-1", 320, 200));

  surfaces.prepare();
  auto first = surfaces.take("overlay-0", 640, 480);
  auto second = surfaces.take("overlay-1", 320, 200);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(cairo_image_surface_get_format(first.get()), CAIRO_FORMAT_RGB24);
  EXPECT_EQ(std::pair(width_of(first), height_of(first)), std::pair(640, 480));
  EXPECT_EQ(std::pair(width_of(second), height_of(second)), std::pair(320, 200));
  // Taken once: the next shot's comes from the next prepare().
  EXPECT_FALSE(surfaces.take("overlay-0", 640, 480));
}

TEST(FrozenSurfaces, AMonitorThatChangedSizeOrAShotThatEndedGetsNoStaleSurface) {
  FrozenSurfaces surfaces;
  (void)surfaces.take("overlay-0", 640, 480);
  surfaces.prepare();
  EXPECT_FALSE(surfaces.take("overlay-0", 800, 600));  // the monitor changed: made anew when shown
  surfaces.prepare();
  auto resized = surfaces.take("overlay-0", 800, 600);  // the new size is remembered
  ASSERT_TRUE(resized);
  EXPECT_EQ(width_of(resized), 800);

  surfaces.prepare();
  surfaces.forget("overlay-0");  // the capture failed: the surface is freed, not kept for later
  EXPECT_FALSE(surfaces.take("overlay-0", 800, 600));
}

TEST(FrozenSurfaces, TheMakersSurfaceIsTakenWhereItHasOneElseAFreshOne) {
  // The window shell's maker hands out memory its drawing keeps; a window without any gets a
  // fresh surface all the same.
  cairo_surface_t* kept = nullptr;
  FrozenSurfaces surfaces([&](const std::string& label, uint32_t w, uint32_t h) -> CairoSurfacePtr {
    if (label != "overlay-0") return nullptr;
    CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(w), int(h)));
    kept = s.get();
    return s;
  });
  (void)surfaces.take("overlay-0", 64, 32);
  (void)surfaces.take("overlay-1", 16, 8);
  surfaces.prepare();
  auto made = surfaces.take("overlay-0", 64, 32);
  auto fresh = surfaces.take("overlay-1", 16, 8);
  ASSERT_TRUE(made && fresh);
  EXPECT_EQ(made.get(), kept);
  EXPECT_EQ(std::pair(width_of(fresh), height_of(fresh)), std::pair(16, 8));
}

TEST(FrozenSurfaces, APreparedSurfaceIsWhatTheDarkenedPictureIsWrittenInto) {
  FrozenSurfaces surfaces;
  ScreenPicture p{.pixels = std::vector<uint8_t>(2 * 2 * 4, 255), .width = 2, .height = 2};
  (void)surfaces.take("overlay-0", 2, 2);
  surfaces.prepare();
  CairoSurfacePtr ready = surfaces.take("overlay-0", 2, 2);
  ASSERT_TRUE(ready);
  cairo_surface_t* raw = ready.get();
  auto dimmed = dimmed_surface(p, std::move(ready));
  EXPECT_EQ(dimmed.get(), raw);
  uint32_t word;
  std::memcpy(&word, cairo_image_surface_get_data(raw), 4);
  EXPECT_EQ(word & 0xffffffu, 0x7f7f7fu);
  // One of another size is not written into: the picture gets a surface of its own.
  EXPECT_EQ(width_of(dimmed_surface(p, rgb24_surface_in_huge_pages(3, 3))), 2);
}

}  // namespace
}  // namespace kelvo::gtk
