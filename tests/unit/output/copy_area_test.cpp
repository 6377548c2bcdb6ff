// A plain part of the shot's picture copied without the page: the bytes cut from the captured
// picture, the shot's id checked, and the page's area read strictly.
#include "output/copy_area.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "capture/shot.h"
#include "output/copy_ahead.h"
#include "platform/fake/fake_app.h"
#include "tests/unit/output/decoded_picture.h"
#include "tests/unit/output/numbered_picture.h"

namespace kelvo {
namespace {

using testing_support::decode_png;
using testing_support::numbered;
using testing_support::numbered_rows;

// cut_area and encode_area (which encodes a full-width area from the picture's own rows) agree.
TEST(CutArea, GivesExactlyTheAreasRowsAndRefusesAreasPastThePicture) {
  const ScreenPicture picture = numbered(5, 4);
  struct Case {
    PictureArea area;
    bool fits;
  };
  const Case cases[] = {
      {{0, 1, 1, 3, 2}, true},                        // inside
      {{0, 0, 0, 5, 4}, true},                        // the whole picture, one block
      {{0, 4, 3, 1, 1}, true},                        // the last pixel
      {{0, 0, 2, 5, 1}, true},                        // one whole row
      {{0, 0, 1, 5, 3}, true},                        // whole rows to the bottom
      {{0, 0, 2, 5, 3}, false},                       // whole rows, one past the bottom
      {{0, 0, 4294967295u, 5, 4294967295u}, false},   // whole rows, y + height overflows 32 bits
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
    ASSERT_EQ(bool(cut), c.fits);
    if (cut) EXPECT_EQ(*cut, numbered_rows(a.x, a.y, a.width, a.height));
    else EXPECT_EQ(cut.error(), "The picture is incomplete.");
    auto png = encode_area(picture, a);
    ASSERT_EQ(bool(png), c.fits);
    if (!png) {
      EXPECT_EQ(png.error(), "The picture is incomplete.");
      continue;
    }
    auto decoded = decode_png(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, a.width);
    EXPECT_EQ(decoded->rgba, numbered_rows(a.x, a.y, a.width, a.height));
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
  ASSERT_TRUE(copy_area(f.app, 1, {shot, 2, 1, 3, 4}));
  ASSERT_TRUE(f.platform.clipboard.png);
  auto decoded = decode_png(*f.platform.clipboard.png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 3u);
  EXPECT_EQ(decoded->height, 4u);
  EXPECT_EQ(decoded->rgba, numbered_rows(2, 1, 3, 4));
  EXPECT_FALSE(shot_open());
  EXPECT_FALSE(f.platform.windows.window("overlay-1").visible);
  EXPECT_EQ(f.platform.notifier.bodies(), std::vector<std::string>{"Copied. Paste it with Ctrl+V."});
}

TEST_F(CopyAreaTest, AnotherShotsAreaOrOneTooLargeCopiesNothingAndLeavesTheEditorOpen) {
  EXPECT_EQ(copy_area(f.app, 1, {shot + 1, 0, 0, 2, 2}).error(), "The screenshot is gone.");
  EXPECT_EQ(copy_area(f.app, 2, {shot, 0, 0, 2, 2}).error(), "The screenshot is gone.");
  EXPECT_EQ(copy_area(f.app, 0, {shot, 0, 0, 6, 5}).error(), "The picture is incomplete.");
  f.platform.clipboard.error = "clipboard is gone";
  EXPECT_EQ(copy_area(f.app, 1, {shot, 0, 0, 2, 2}).error(), "clipboard is gone");
  EXPECT_FALSE(f.platform.clipboard.png);
  EXPECT_TRUE(shot_open());
  EXPECT_TRUE(f.platform.notifier.shown.empty());
}

// ---- encoded ahead ----

std::weak_ptr<PreparedPng> prepared_now(App& app, uint64_t editor, const PictureArea& area) {
  return prepared_for(app, editor, area);
}

TEST_F(CopyAreaTest, ACopyOfThePreparedAreaTakesItsVeryBytesAndAnotherAreaIsEncodedAfresh) {
  const PictureArea ahead{shot, 0, 1, 6, 3};
  ASSERT_TRUE(prepare_area(f.app, 1, ahead));
  ASSERT_TRUE(prepare_area(f.app, 1, ahead));  // the same area again starts nothing more
  EXPECT_EQ(f.platform.threads.low_priority_spawns, 1u);
  auto prepared = prepared_for(f.app, 1, ahead);
  ASSERT_TRUE(prepared);
  auto bytes = prepared->get();
  ASSERT_TRUE(bytes);
  // Only that area of that editor's picture in that shot.
  EXPECT_FALSE(prepared_for(f.app, 0, {shot, 0, 1, 6, 3}));
  EXPECT_FALSE(prepared_for(f.app, 1, {shot, 0, 1, 6, 2}));
  EXPECT_FALSE(prepared_for(f.app, 1, {shot + 1, 0, 1, 6, 3}));

  ASSERT_TRUE(copy_area(f.app, 1, ahead));
  EXPECT_EQ(f.platform.clipboard.png, *bytes);
  EXPECT_FALSE(shot_open());
}

TEST_F(CopyAreaTest, AnotherAreaThanThePreparedOneCopiesItsOwnPixels) {
  ASSERT_TRUE(prepare_area(f.app, 1, {shot, 0, 0, 6, 5}));
  ASSERT_TRUE(copy_area(f.app, 1, {shot, 1, 2, 3, 2}));
  ASSERT_TRUE(f.platform.clipboard.png);
  auto decoded = decode_png(*f.platform.clipboard.png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->rgba, numbered_rows(1, 2, 3, 2));
}

TEST_F(CopyAreaTest, APrepareNotStartedIsMadeByTheCopyAndTheLateThreadMakesNothing) {
  f.platform.threads.spawn_inline = false;
  const PictureArea ahead{shot, 0, 0, 6, 5};
  ASSERT_TRUE(prepare_area(f.app, 1, ahead));
  auto prepared = prepared_for(f.app, 1, ahead);
  ASSERT_TRUE(copy_area(f.app, 1, ahead));
  EXPECT_EQ(f.platform.clipboard.png, *prepared->get());
  EXPECT_FALSE(prepared->make_unless_started());  // made once, by the copy
  f.platform.threads.run_spawned();
  EXPECT_EQ(f.platform.clipboard.png, *prepared->get());
}

TEST_F(CopyAreaTest, PreparedBytesGoWithAnotherAreaAForgetAndTheShotsEnd) {
  f.platform.threads.spawn_inline = false;  // nothing is encoded: what is dropped must cost nothing
  const PictureArea first{shot, 0, 0, 6, 5}, second{shot, 1, 1, 2, 2};
  ASSERT_TRUE(prepare_area(f.app, 1, first));
  auto replaced = prepared_now(f.app, 1, first);
  ASSERT_TRUE(prepare_area(f.app, 1, second));
  EXPECT_TRUE(replaced.expired());

  forget_prepared_area(f.app, 0);  // another editor's forget leaves it
  EXPECT_TRUE(prepared_for(f.app, 1, second));
  forget_prepared_area(f.app, 1);
  EXPECT_FALSE(prepared_for(f.app, 1, second));

  ASSERT_TRUE(prepare_area(f.app, 1, second));
  auto ended = prepared_now(f.app, 1, second);
  end_shot(f.app);
  EXPECT_TRUE(ended.expired());
  EXPECT_EQ(prepare_area(f.app, 1, second).error(), "The screenshot is gone.");

  start_capture(f.app, 0);
  f.platform.threads.run_spawned();  // the capture
  uint64_t next = f.app.shared.current_shot.with_locked([](CurrentShot& s) { return s.id; }).value();
  ASSERT_TRUE(prepare_area(f.app, 1, {next, 0, 0, 6, 5}));  // the next shot prepares afresh
  EXPECT_FALSE(f.platform.clipboard.png);  // the threads found nothing left to encode
}

// Every caller gets the one PNG: the first encodes it, the others wait for it.
TEST(PreparedPng, CallersAtTheSameTimeShareOneEncode) {
  auto pictures = std::make_shared<const std::vector<ScreenPicture>>(std::vector{numbered(1500, 800)});
  PreparedPng prepared(0, {1, 0, 0, 1500, 800}, pictures);
  std::vector<std::shared_ptr<const PngBytes>> got(6);
  std::vector<std::thread> callers;
  for (auto& out : got) callers.emplace_back([&] { out = prepared.get().value(); });
  for (auto& t : callers) t.join();
  for (const auto& out : got) EXPECT_EQ(out, got[0]);
  EXPECT_TRUE(decode_png(*got[0]));
  EXPECT_EQ(pictures.use_count(), 1);  // the picture is let go once encoded
}

}  // namespace
}  // namespace kelvo
