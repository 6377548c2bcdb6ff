/*
 * Checks which paths count as picture files by their ending, in either case.
 */
#include "base/picture_name.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Only the last ending counts, so d.png.sh has no format. A bare .png has one but no name before
// it, so it is not writable.
TEST(PictureName, TheEndingNamesTheFormatAndANameNeedsSomethingBeforeIt) {
  struct Case {
    const char* path;
    const char* format;
    bool writable;
  } cases[] = {
      {"a.png", "png", true},       {"/x/y/B.JPG", "jpg", true}, {"c.Jpeg", "jpg", true},
      {"d.png.sh", "", false},      {"notes.txt", "", false},    {".png", "png", false},
      {"dir.png/", "", false},      {"/x.jpg/y", "", false},     {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picture_format_of(c.path), c.format) << c.path;
    EXPECT_EQ(is_picture_file_name(c.path), c.writable) << c.path;
  }
}

}  // namespace
}  // namespace kelvo
