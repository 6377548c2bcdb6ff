// A plain part of the shot's picture copied without the page: the bytes cut from the captured
// picture, the shot's id checked, and the page's area read strictly.
#include "output/copy_area.h"

#include <gtest/gtest.h>

#include "capture/shot.h"
#include "platform/fake/fake_app.h"

namespace kelvo {
namespace {

// A w×h picture whose every pixel names itself: (x, y, x + y, 255).
ScreenPicture numbered(uint32_t w, uint32_t h, int32_t left = 0) {
  // The left argument moves the picture on the desktop, while the pixel values still count from
  // its own corner. The values are cast to bytes and would repeat past 255, far beyond the sizes
  // used here.
  ScreenPicture p;
  p.x = left;
  p.width = w;
  p.height = h;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) p.pixels.insert(p.pixels.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y), 255});
  return p;
}

// Builds the expected bytes from picture coordinates without calling cut_area. An area at (2, 1)
// therefore starts with 2, 1, 3, 255, and a cut shifted by one pixel or row would not match.
std::vector<uint8_t> numbered_rows(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
  std::vector<uint8_t> out;
  for (uint32_t y = y0; y < y0 + h; ++y)
    for (uint32_t x = x0; x < x0 + w; ++x) out.insert(out.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y), 255});
  return out;
}

TEST(CutArea, GivesExactlyTheAreasRowsAndRefusesAreasPastThePicture) {
  const ScreenPicture picture = numbered(5, 4);
  struct Case {
    PictureArea area;
    bool fits;
  };
  // The fields are shot, x, y, width and height; the shot is 0 throughout, as cut_area has no open
  // shot to compare it with. In the row with x 4294967295 and width 2, a 32-bit sum would wrap to
  // 1 and seem to fit a picture 5 wide, so the bounds check must not add in 32 bits.
  const Case cases[] = {
      {{0, 1, 1, 3, 2}, true},                        // inside
      {{0, 0, 0, 5, 4}, true},                        // the whole picture, one block
      {{0, 4, 3, 1, 1}, true},                        // the last pixel
      {{0, 0, 2, 5, 1}, true},                        // one whole row
      {{0, 0, 0, 0, 2}, false},                       // empty
      {{0, 0, 0, 2, 0}, false},
      {{0, 3, 0, 3, 1}, false},                       // one past the right edge
      {{0, 0, 3, 1, 2}, false},                       // one past the bottom
      {{0, 4294967295u, 0, 2, 1}, false},             // x + width overflows 32 bits
      {{0, 0, 4294967295u, 1, 4294967295u}, false},
  };
  for (const Case& c : cases) {
    const PictureArea& a = c.area;
    SCOPED_TRACE(std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.width) + "x" +
                 std::to_string(a.height));
    auto cut = cut_area(picture, a);
    // Stops before the comparison if the outcome is wrong, since the branches below read either
    // the bytes or the error.
    ASSERT_EQ(bool(cut), c.fits);
    if (cut) EXPECT_EQ(*cut, numbered_rows(a.x, a.y, a.width, a.height));
    else EXPECT_EQ(cut.error(), "The picture is incomplete.");
  }
}

TEST(ReadPictureArea, TakesWholeUnsignedNumbersOnly) {
  auto good = read_picture_area({{"shot", 7}, {"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}});
  ASSERT_TRUE(good);
  EXPECT_EQ(good->shot, 7u);
  EXPECT_EQ(good->x, 1u);
  EXPECT_EQ(good->y, 2u);
  EXPECT_EQ(good->width, 3u);
  EXPECT_EQ(good->height, 4u);

  // Each row spoils one thing in the valid record above. 4294967296 is one past the largest 32-bit
  // value and would become 0 if it were cut down instead of refused.
  const nlohmann::json bad[] = {
      nullptr,
      {{"shot", 7}, {"x", 1}, {"y", 2}, {"width", 3}},                             // no height
      {{"shot", 7}, {"x", -1}, {"y", 2}, {"width", 3}, {"height", 4}},             // negative
      {{"shot", 7}, {"x", 1.5}, {"y", 2}, {"width", 3}, {"height", 4}},            // a fraction
      {{"shot", 7}, {"x", 1}, {"y", "2"}, {"width", 3}, {"height", 4}},            // text
      {{"shot", 7}, {"x", 1}, {"y", 2}, {"width", 4294967296u}, {"height", 4}},    // past 32 bits
      {{"shot", -7}, {"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}},
  };
  for (const auto& value : bad) EXPECT_FALSE(read_picture_area(value)) << value.dump();
}

// An open shot on two monitors; the second editor copies part of its picture.
struct CopyAreaTest : ::testing::Test {
  CopyAreaTest() {
    // The second monitor is 6×5 and starts at desktop x 4. Its numbered pixels show which part was
    // copied, while the first monitor has one plain colour.
    f.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 4, 2, {1, 1, 1, 255}),
                                  MonitorPicture{numbered(6, 5, 4), 1.0f, ""}};
    f.platform.display.pointer_at = PointerPosition{-50, -50};
    start_capture(f.app, 0);
    // Made visible by hand so that the tests can see whether a copy hides them.
    for (auto label : {"overlay-0", "overlay-1"}) f.platform.windows.window(label).visible = true;
    // The id is read back from the open shot because copy_area refuses an area that carries a
    // different one.
    shot = f.app.shared.current_shot.with_locked([](CurrentShot& s) { return s.id; }).value();
  }
  bool shot_open() {
    return f.app.shared.current_shot.with_locked([](CurrentShot& s) { return s.pictures != nullptr; }).value();
  }

  FakeApp f;
  uint64_t shot = 0;
};

TEST_F(CopyAreaTest, PutsThatPartOfTheEditorsOwnPictureOnTheClipboardAndEndsTheShot) {
  // The second argument picks the monitor. The area ends at x 2 + 3 = 5 and y 1 + 4 = 5, so it
  // touches the bottom edge of the 6×5 picture and still fits.
  ASSERT_TRUE(copy_area(f.app, 1, {shot, 2, 1, 3, 4}));
  ASSERT_TRUE(f.platform.clipboard.image);
  EXPECT_EQ(f.platform.clipboard.image->width, 3u);
  EXPECT_EQ(f.platform.clipboard.image->height, 4u);
  EXPECT_EQ(f.platform.clipboard.image->rgba, numbered_rows(2, 1, 3, 4));
  EXPECT_FALSE(shot_open());
  EXPECT_FALSE(f.platform.windows.window("overlay-1").visible);
  EXPECT_EQ(f.platform.notifier.bodies(), std::vector<std::string>{"Copied. Paste it with Ctrl+V."});
}

TEST_F(CopyAreaTest, AnotherShotsAreaOrOneTooLargeCopiesNothingAndLeavesTheEditorOpen) {
  // A wrong id and a monitor number past the last one get the same answer. The third call asks for
  // 6×5, which would fit monitor 1 but not the 4×2 picture of monitor 0, so the size check must
  // use the picture of the monitor named.
  EXPECT_EQ(copy_area(f.app, 1, {shot + 1, 0, 0, 2, 2}).error(), "The screenshot is gone.");
  EXPECT_EQ(copy_area(f.app, 2, {shot, 0, 0, 2, 2}).error(), "The screenshot is gone.");
  EXPECT_EQ(copy_area(f.app, 0, {shot, 0, 0, 6, 5}).error(), "The picture is incomplete.");
  // This area is valid, so the call gets as far as the clipboard, and its error text must come
  // back unchanged.
  f.platform.clipboard.error = "clipboard is gone";
  EXPECT_EQ(copy_area(f.app, 1, {shot, 0, 0, 2, 2}).error(), "clipboard is gone");
  EXPECT_FALSE(f.platform.clipboard.image);
  // The shot must survive every refusal above, so that the user can try again.
  EXPECT_TRUE(shot_open());
  EXPECT_TRUE(f.platform.notifier.shown.empty());
}

}  // namespace
}  // namespace kelvo
