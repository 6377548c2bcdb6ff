#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "capture/capture_screens.h"

namespace kelvo {
namespace {

constexpr uint8_t kGrey = 128;

// Paints on a grey w×h picture that sits in a larger buffer with guard bytes behind it, and
// renders the result as text: '.' untouched, '#' black border, 'o' white fill.
struct Canvas {
  static constexpr std::size_t guard = 64;
  uint32_t width, height;
  std::vector<uint8_t> storage;

  Canvas(uint32_t w, uint32_t h) : width(w), height(h), storage(std::size_t(w) * h * 4 + guard, kGrey) {}

  std::span<uint8_t> picture() { return {storage.data(), storage.size() - guard}; }

  void paint(int64_t cx, int64_t cy, double scale) { draw_cursor(picture(), width, height, cx, cy, scale); }

  bool guard_intact() const {
    for (std::size_t k = storage.size() - guard; k < storage.size(); ++k)
      if (storage[k] != kGrey) return false;
    return true;
  }

  std::string text() const {
    std::string out;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* p = &storage[(std::size_t(y) * width + x) * 4];
        if (p[0] == kGrey && p[1] == kGrey && p[2] == kGrey && p[3] == kGrey)
          out += '.';
        else if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255)
          out += '#';
        else if (p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255)
          out += 'o';
        else
          out += '?';
      }
      out += '\n';
    }
    return out;
  }

  // Columns and rows spanned by painted pixels.
  std::pair<uint32_t, uint32_t> painted_extent() const {
    uint32_t max_x = 0, max_y = 0;
    bool any = false;
    std::string t = text();
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        if (t[y * (width + 1) + x] != '.') {
          any = true;
          max_x = std::max(max_x, x);
          max_y = std::max(max_y, y);
        }
    return any ? std::pair{max_x + 1, max_y + 1} : std::pair{0u, 0u};
  }
};

// The arrow at 100 %, tip at the top-left pixel, on a picture exactly the size of its box
// (14 columns, 21 rows): the outline, the border thickness and the hard edges in one view.
constexpr const char* kArrowAt100 =
    "..............\n"
    "#.............\n"
    "##............\n"
    "#o#...........\n"
    "#oo#..........\n"
    "#ooo#.........\n"
    "#oooo#........\n"
    "#ooooo#.......\n"
    "#oooooo#......\n"
    "#ooooooo#.....\n"
    "#oooooooo#....\n"
    "#ooooo#####...\n"
    "#oo##o#.......\n"
    "#o###o##......\n"
    "###..#o#......\n"
    "##...#o##.....\n"
    "#....##o#.....\n"
    "......#o##....\n"
    "......###.....\n"
    "..............\n"
    "..............\n";

TEST(DrawCursor, ArrowAtFullSizeMatchesItsOutline) {
  Canvas c(14, 21);
  c.paint(0, 0, 1.0);
  EXPECT_EQ(c.text(), kArrowAt100);
}

TEST(DrawCursor, ScalesWithTheMonitorButNeverBelowFullSize) {
  struct Case {
    double scale;
    uint32_t columns, rows;  // painted extent; the box is ceil(13s)+1 by ceil(20s)+1
  };
  for (const Case& k : {Case{0.5, 11, 19}, Case{1.0, 11, 19}, Case{1.5, 17, 29}, Case{2.0, 23, 39}}) {
    SCOPED_TRACE(k.scale);
    Canvas c(60, 60);
    c.paint(0, 0, k.scale);
    EXPECT_EQ(c.painted_extent(), std::pair(k.columns, k.rows));
  }
  Canvas small(14, 21);
  small.paint(0, 0, 0.25);
  EXPECT_EQ(small.text(), kArrowAt100);
}

// The picture cut out of the full-size arrow at an offset, for comparing clipped paints.
std::string arrow_window(int64_t cx, int64_t cy, uint32_t w, uint32_t h) {
  Canvas full(14, 21);
  full.paint(0, 0, 1.0);
  std::string t = full.text(), out;
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      int64_t ax = x - cx, ay = y - cy;
      out += (ax >= 0 && ay >= 0 && ax < 14 && ay < 21) ? t[ay * 15 + ax] : '.';
    }
    out += '\n';
  }
  return out;
}

TEST(DrawCursor, ClipsAtEveryEdgeWithoutWritingOutside) {
  struct Case {
    int64_t cx, cy;
  };
  for (const Case& k : {Case{15, 12}, Case{19, 19}, Case{-4, -6}, Case{-13, 3}, Case{5, -20}, Case{20, 0}}) {
    SCOPED_TRACE(testing::Message() << k.cx << "," << k.cy);
    Canvas c(20, 20);
    c.paint(k.cx, k.cy, 1.0);
    EXPECT_EQ(c.text(), arrow_window(k.cx, k.cy, 20, 20));
    EXPECT_TRUE(c.guard_intact());
  }
}

TEST(DrawCursor, ExtremeInputsStayInsideTheBuffer) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t cx, cy;
    double scale;
  };
  for (const Case& k : {Case{kMax, kMax, 1.0}, Case{kMin, kMin, 1.0}, Case{2, 2, 1e300},
                        Case{2, 2, std::numeric_limits<double>::infinity()}, Case{2, 2, std::nan("")},
                        Case{kMin, 0, 1e300}}) {
    Canvas c(20, 20);
    c.paint(k.cx, k.cy, k.scale);
    EXPECT_TRUE(c.guard_intact());
  }
  // A buffer shorter than width × height × 4: rows past its end are left alone.
  Canvas c(20, 20);
  std::span<uint8_t> short_buffer = c.picture().first(20 * 4 * 5);
  draw_cursor(short_buffer, 20, 20, 0, 0, 1.0);
  EXPECT_EQ(c.text().substr(0, 21 * 5), arrow_window(0, 0, 20, 20).substr(0, 21 * 5));
  std::string untouched_rows;
  for (int r = 5; r < 20; ++r) untouched_rows += std::string(20, '.') + "\n";
  EXPECT_EQ(c.text().substr(21 * 5), untouched_rows);
}

TEST(SaturatingI64, RoundsTowardZeroAndSaturates) {
  EXPECT_EQ(saturating_i64(2.9), 2);
  EXPECT_EQ(saturating_i64(-2.9), -2);
  EXPECT_EQ(saturating_i64(std::nan("")), 0);
  EXPECT_EQ(saturating_i64(1e30), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(saturating_i64(-1e30), std::numeric_limits<int64_t>::min());
}

}  // namespace
}  // namespace kelvo
