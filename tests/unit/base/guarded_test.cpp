/*
 * Checks that Guarded passes a callback's result on, and that an exception passes through to the
 * caller but poisons the lock.
 */
#include "base/guarded.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kelvo {
namespace {

TEST(Guarded, HolderThatThrowsPoisonsTheLockForGood) {
  Guarded<int> value(1);
  EXPECT_EQ(value.with_locked([](int& v) { return v + 1; }).value(), 2);
  EXPECT_THROW((void)value.with_locked([](int&) -> int { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_TRUE(value.poisoned());
  // The callback must not run now; the refusal comes back as an error value.
  auto later = value.with_locked([](int& v) { v = 5; });
  ASSERT_FALSE(later.has_value());
  EXPECT_EQ(later.error(), "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace kelvo
