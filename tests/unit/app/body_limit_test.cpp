#include "app/body_limit.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

ScreenPicture sized(uint32_t width, uint32_t height) { return ScreenPicture{{}, 0, 0, width, height}; }

constexpr uint64_t MiB = uint64_t(1) << 20;

TEST(BodyLimit, RawPicturesMayBeAsLargeAsTheEditorCanComposeThemAndFilesHaveACap) {
  std::vector<ScreenPicture> full_hd{sized(1920, 1080)};
  std::vector<ScreenPicture> two{sized(1280, 800), sized(3840, 2160)};
  std::vector<ScreenPicture> huge{sized(15360, 8640)};  // 16K: its raw picture is past the file cap
  struct Case {
    const char* what;
    const char* command;
    const std::vector<ScreenPicture>* pictures;
    uint64_t limit;
  } cases[] = {
      // A fixed 1080 × 1920 card is the largest picture without a shot, or from a small monitor.
      {"no shot", "copy_shot", nullptr, uint64_t(1080) * 1920 * 4},
      {"small monitor", "copy_shot", &full_hd, uint64_t(1920 + 2 * 385) * (1080 + 2 * 385) * 4},
      // The largest monitor with 20 % of its longer side as padding on every edge.
      {"two monitors", "copy_shot", &two, uint64_t(3840 + 2 * 769) * (2160 + 2 * 769) * 4},
      {"encoded file", "save_shot", &two, 256 * MiB},
      {"encoded file without a shot", "save_shot", nullptr, 256 * MiB},
      {"encoded file of a huge monitor", "save_shot", &huge, uint64_t(15360 + 2 * 3073) * (8640 + 2 * 3073) * 4},
      {"any other command", "get_state", nullptr, 256 * MiB},
  };
  for (auto& c : cases) EXPECT_EQ(body_limit(c.command, c.pictures), c.limit) << c.what;
}

TEST(BodyLimit, CurrentShotDecides) {
  // Checked against what a 4K composition needs, not against the constants above.
  uint64_t composed_4k = uint64_t(3840 + 2 * 769) * (2160 + 2 * 769) * 4;
  std::vector<ScreenPicture> one{sized(3840, 2160)};
  EXPECT_TRUE(check_body_size(composed_4k, body_limit("copy_shot", &one)));
  EXPECT_EQ(check_body_size(composed_4k + 1, body_limit("copy_shot", &one)).error(), "The picture is too large.");
  EXPECT_EQ(check_body_size(uint64_t(1) << 40, body_limit("save_shot", &one)).error(), "The picture is too large.");
  EXPECT_TRUE(check_body_size(0, 0));
}

}  // namespace
}  // namespace kelvo
