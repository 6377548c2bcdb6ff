/*
 * Checks that an exception under the settings lock costs only the settings, which then read as the
 * defaults.
 */
#include "app/shared.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "settings/current_settings.h"

namespace kelvo {
namespace {

TEST(Shared, APoisonedSettingsLockReadsAsTheDefaultsAndDamagesNothingElse) {
  Settings start;
  // These differ from the defaults, so the later comparison with Settings{} proves a fallback.
  start.quality = 40;
  start.shotKey = "Ctrl+F5";
  Shared shared(start);
  EXPECT_EQ(current_settings(shared), start);
  EXPECT_EQ(shared.next_shot_id.load(), 1u);
  EXPECT_FALSE(shared.busy.load());

  EXPECT_THROW((void)shared.settings.with_locked([](Settings&) { throw std::runtime_error("failed while holding"); }),
               std::runtime_error);
  EXPECT_EQ(current_settings(shared), Settings{});
  // Even writing fresh defaults is refused: the poisoned lock stays unusable.
  EXPECT_EQ(shared.settings.with_locked([](Settings& s) { s = Settings{}; }),
            Result<void>(fail("poisoned lock: another task failed inside")));

  EXPECT_TRUE(shared.current_shot.with_locked([](CurrentShot& c) { c.id = 7; }).has_value());
  EXPECT_TRUE(shared.last_selection.with_locked([](auto& l) { l = LastSelection{1, nullptr}; }).has_value());
}

}  // namespace
}  // namespace kelvo
