/*
 * Pins the fake clock's fixed time by formatting now() with date and time fields.
 */
#include "platform/fake/fake_app.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(FakePlatform, ClockFormatsTheFixedTime) {
  FakeApp f;
  EXPECT_EQ(f.platform.clock.format_local(f.platform.clock.now(), "%Y-%m-%d %H-%M-%S"), "2026-12-14 09-05-07");
}

}  // namespace
}  // namespace kelvo
