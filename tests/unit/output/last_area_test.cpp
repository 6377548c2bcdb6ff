/*
 * Checks that a remembered selection can be cut again from a fresh capture and then copied or
 * saved. The first tests call cut_selection directly with JSON records; the LastArea tests go the
 * whole way, from remember_selection through start_last_area to the clipboard, the save folder or
 * an error. Most of the pictures are gradients whose pixels name their own position, so a single
 * pixel proves where a cut began. An outcome goes to the callback if one was given, otherwise to
 * the notifier, and the tests cover both.
 */
#include "output/last_area.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "capture/shot_commands.h"
#include "platform/fake/fake_app.h"
#include "tests/unit/output/decoded_picture.h"
#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

using nlohmann::json;

// A picture whose every pixel tells where it is: (x, y, x + y, 255).
ScreenPicture gradient(int32_t x, int32_t y, uint32_t w, uint32_t h) {
  // Starts without pixels and is filled row by row. The values are bytes and would wrap at 256;
  // the largest sum in the sizes used here is 39 + 29 = 68.
  ScreenPicture p{{}, x, y, w, h};
  for (uint32_t row = 0; row < h; ++row)
    for (uint32_t col = 0; col < w; ++col)
      p.pixels.insert(p.pixels.end(), {uint8_t(col), uint8_t(row), uint8_t(col + row), 255});
  return p;
}

// The bytes do not know their width, so pass that of the cut, not of the source. In a cut 10 wide,
// (9, 7) starts at (7 * 10 + 9) * 4 = 316, the last pixel of 10 by 8.
std::vector<uint8_t> pixel(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y) {
  auto at = rgba.begin() + (std::size_t(y) * width + x) * 4;
  return {at, at + 4};
}

TEST(CutSelection, ShapesAsTheEditorCutsThem) {
  ScreenPicture picture = gradient(0, 0, 40, 30);
  auto rect = cut_selection(picture, json{{"shape", "rect"}, {"x", 5}, {"y", 6}, {"w", 10}, {"h", 8}});
  ASSERT_TRUE(rect) << rect.error();
  EXPECT_EQ(std::pair(rect->width, rect->height), std::pair(10u, 8u));
  EXPECT_EQ(pixel(rect->rgba, 10, 0, 0), (std::vector<uint8_t>{5, 6, 11, 255}));
  // The last pixel, at 5 + 9 = 14 and 6 + 7 = 13, shows that the far edge is right as well.
  EXPECT_EQ(pixel(rect->rgba, 10, 9, 7), (std::vector<uint8_t>{14, 13, 27, 255}));

  auto full = cut_selection(picture, json{{"shape", "full"}, {"x", 0}, {"y", 0}, {"w", 40}, {"h", 30}});
  ASSERT_TRUE(full);
  EXPECT_EQ(full->rgba, picture.pixels);

  // An ellipse keeps its inside; the box's corners are transparent.
  auto ellipse = cut_selection(picture, json{{"shape", "ellipse"}, {"x", 10}, {"y", 10}, {"w", 20}, {"h", 10}});
  ASSERT_TRUE(ellipse);
  // Outside the shape the colour is cleared along with the alpha, so nothing of the screen remains
  // in the hidden pixels.
  EXPECT_EQ(pixel(ellipse->rgba, 20, 0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
  // The middle of the ellipse, at 10 + 10 = 20 and 10 + 5 = 15 in the source.
  EXPECT_EQ(pixel(ellipse->rgba, 20, 10, 5), (std::vector<uint8_t>{20, 15, 35, 255}));

  // An outline: a triangle over the top-left half of its box.
  json triangle{{"shape", "free"},
                {"points", json::array({{{"x", 0}, {"y", 0}}, {{"x", 8}, {"y", 0}}, {{"x", 0}, {"y", 8}}})}};
  // The box comes from the points, 0 to 8 both ways. (1, 1) is inside because 1 + 1 is below 8;
  // (7, 7) lies beyond the slanted side.
  auto cut = cut_selection(picture, triangle);
  ASSERT_TRUE(cut);
  EXPECT_EQ(std::pair(cut->width, cut->height), std::pair(8u, 8u));
  EXPECT_EQ(pixel(cut->rgba, 8, 1, 1), (std::vector<uint8_t>{1, 1, 2, 255}));
  EXPECT_EQ(pixel(cut->rgba, 8, 7, 7), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A readable area that leaves the picture gets one answer, such as 35 + 10 = 45 in a width of 40;
// a record that is unusable in itself gets the other. A width of 3 belongs to the second kind
// although it would fit, while the tests below use 4.
TEST(CutSelection, RecordsThatDoNotFitOrCannotBeRead) {
  ScreenPicture picture = gradient(0, 0, 40, 30);
  const std::pair<json, std::string> cases[] = {
      {json{{"shape", "rect"}, {"x", 35}, {"y", 0}, {"w", 10}, {"h", 10}},
       "The last area does not fit the screen any more."},
      {json{{"shape", "rect"}, {"x", -1}, {"y", 0}, {"w", 10}, {"h", 10}},
       "The last area does not fit the screen any more."},
      {json{{"shape", "rect"}, {"x", 0}, {"y", 0}, {"w", 3}, {"h", 10}}, "The last area cannot be read."},
      {json{{"shape", "rect"}, {"x", "0"}, {"y", 0}, {"w", 10}, {"h", 10}}, "The last area cannot be read."},
      {json{{"shape", "star"}, {"x", 0}, {"y", 0}, {"w", 10}, {"h", 10}}, "The last area cannot be read."},
      {json{{"shape", "points"}, {"points", json::array({{{"x", 0}, {"y", 0}}, {{"x", 9}, {"y", 9}}})}},
       "The last area cannot be read."},
      {json(nullptr), "The last area cannot be read."},
  };
  for (auto& [selection, text] : cases) {
    auto cut = cut_selection(picture, selection);
    ASSERT_FALSE(cut) << selection.dump();
    EXPECT_EQ(cut.error(), text) << selection.dump();
  }
}

// The second monitor starts at x 40, but its gradient counts from its own corner, as selections
// do. The monitors differ in size and content, so a cut from the wrong one is noticed.
struct LastArea : ::testing::Test {
  LastArea() {
    f.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 10, 10, {1, 1, 1, 255}),
                                  MonitorPicture{gradient(40, 0, 40, 30)}};
    f.platform.folders.pictures = home / "Pictures";
  }
  // Asks with a callback, as a command would. The callback writes to a local variable, so the
  // answer has to arrive before start_last_area returns; none at all becomes an error of its own.
  Result<std::string> repeat(bool save) {
    std::optional<Result<std::string>> outcome;
    start_last_area(f.app, save, [&](Result<std::string> r) { outcome = std::move(r); });
    return outcome ? *outcome : fail("not answered");
  }
  // Declared before the app, so that the folder outlives it.
  testing::TempFolder home;
  FakeApp f;
};

TEST_F(LastArea, NothingRememberedYet) {
  auto outcome = repeat(false);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "No area to repeat yet.");
  EXPECT_FALSE(f.platform.clipboard.image);
  EXPECT_FALSE(f.app.shared.busy);
}

TEST_F(LastArea, TheTraysPressWhileASaveRunsIsToldSo) {
  f.app.shared.busy = true;  // a save or its dialog
  // No callback is given, so the refusal goes to the notifier.
  start_last_area(f.app, false);
  EXPECT_EQ(f.platform.notifier.bodies(),
            std::vector<std::string>{"Kelvo is busy with a save; try again once it is done."});
  EXPECT_FALSE(f.platform.clipboard.image);
  // The refused press must not release a flag that somebody else holds.
  EXPECT_TRUE(f.app.shared.busy);
}

TEST_F(LastArea, CopiesTheSameAreaOfTheNewScreenAndTurnsTheTrayEntryOn) {
  // The entry has no state at all until an area is remembered, as opposed to being switched off.
  EXPECT_FALSE(f.platform.tray.enabled.contains("again"));
  // "overlay-1" stands for the second monitor; the gradient pixel checked below exists there
  // alone.
  ASSERT_TRUE(remember_selection(f.app, "overlay-1", json{{"shape", "rect"}, {"x", 2}, {"y", 3}, {"w", 4}, {"h", 5}}));
  EXPECT_EQ(f.platform.tray.enabled, (std::map<std::string, bool>{{"again", true}}));

  auto copied = repeat(false);
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(*copied, "Copied.");
  ASSERT_TRUE(f.platform.clipboard.image);
  EXPECT_EQ(std::pair(f.platform.clipboard.image->width, f.platform.clipboard.image->height), std::pair(4u, 5u));
  EXPECT_EQ(pixel(f.platform.clipboard.image->rgba, 4, 0, 0), (std::vector<uint8_t>{2, 3, 5, 255}));
  EXPECT_TRUE(f.platform.notifier.shown.empty());  // the caller prints "Copied." itself

  // The screen changed: the copy shows it as it is now.
  f.platform.screens.screens[1].picture = FakeScreenCapture::solid(40, 0, 40, 30, {9, 8, 7, 255}).picture;
  // The record is still there after its first use, so it can be repeated without selecting again.
  ASSERT_TRUE(repeat(false));
  EXPECT_EQ(pixel(f.platform.clipboard.image->rgba, 4, 3, 4), (std::vector<uint8_t>{9, 8, 7, 255}));
}

TEST_F(LastArea, SavesIntoTheSaveFolder) {
  ASSERT_TRUE(remember_selection(f.app, "overlay-1", json{{"shape", "rect"}, {"x", 2}, {"y", 3}, {"w", 4}, {"h", 5}}));
  auto saved = repeat(true);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, home / "Pictures/Kelvo/Kelvo 2026-12-14 09-05-07.png");
  std::string file = testing::read_file(*saved);
  // The helper returns text and the decoder wants bytes. The span just points into the string,
  // which therefore has to live through the call.
  auto picture = testing_support::decode_picture(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(4u, 5u));
  EXPECT_TRUE(f.platform.notifier.shown.empty());  // the caller prints the path itself
}

TEST_F(LastArea, FromTheTrayItNotifiesWhatHappened) {
  ASSERT_TRUE(remember_selection(f.app, "overlay-1", json{{"shape", "rect"}, {"x", 2}, {"y", 3}, {"w", 4}, {"h", 5}}));
  start_last_area(f.app, false);
  start_last_area(f.app, true);
  f.platform.screens.error = "The X server went away.";
  start_last_area(f.app, false);
  // Asserted, not merely expected, because the entries are indexed next.
  ASSERT_EQ(f.platform.notifier.shown.size(), 3u);
  const auto& copied = f.platform.notifier.shown[0];
  const auto& saved = f.platform.notifier.shown[1];
  const auto& failed = f.platform.notifier.shown[2];
  EXPECT_EQ(std::tuple(copied.title, copied.body, copied.file),
            std::tuple("Screenshot copied", "Copied. Paste it with Ctrl+V.", ""));
  const std::string file = home / "Pictures/Kelvo/Kelvo 2026-12-14 09-05-07.png";
  // The body shows the bare name while the file field carries the full path.
  EXPECT_EQ(std::tuple(saved.title, saved.body, saved.file),
            std::tuple("Screenshot saved", "Saved: Kelvo 2026-12-14 09-05-07.png", file));
  EXPECT_EQ(std::tuple(failed.title, failed.body),
            std::tuple("Kelvo", "Could not take the screenshot. The X server went away."));
}

TEST_F(LastArea, ASaveThatFailsSaysTheSaveFailedAndACaptureThatFailsSaysThat) {
  ASSERT_TRUE(remember_selection(f.app, "overlay-1", json{{"shape", "rect"}, {"x", 2}, {"y", 3}, {"w", 4}, {"h", 5}}));
  f.platform.folders.pictures.reset();
  // The tray's press, which nobody else answers: the user is told.
  start_last_area(f.app, true, nullptr);
  // The pictures folder is still missing, yet the notice now speaks of the capture, because that
  // comes first and fails first.
  f.platform.screens.error = "GetImage failed";
  start_last_area(f.app, true, nullptr);
  EXPECT_EQ(f.platform.notifier.bodies(), (std::vector<std::string>{"Could not save the screenshot: unknown path",
                                                                     "Could not take the screenshot. GetImage failed"}));
}

TEST_F(LastArea, AMonitorThatWentAwayOrShrank) {
  // 30 + 9 = 39 fits a monitor 40 wide but not the one of 32 that replaces it.
  ASSERT_TRUE(remember_selection(f.app, "overlay-1", json{{"shape", "rect"}, {"x", 30}, {"y", 3}, {"w", 9}, {"h", 5}}));
  f.platform.screens.screens[1].picture = FakeScreenCapture::solid(40, 0, 32, 30, {9, 8, 7, 255}).picture;
  auto shrunk = repeat(false);
  ASSERT_FALSE(shrunk);
  EXPECT_EQ(shrunk.error(), "The last area does not fit the screen any more.");
  // Removes the monitor the area belongs to. The remaining one must not be used in its place.
  f.platform.screens.screens.pop_back();
  auto gone = repeat(false);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "The monitor of the last area is not there any more.");
  EXPECT_FALSE(f.platform.clipboard.image);
}

}  // namespace
}  // namespace kelvo
