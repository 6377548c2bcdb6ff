/*
 * Checks that switching notifications off silences an ordinary message but not one flagged as a
 * failure, which still reaches the notifier with its text unchanged under the title Kelvo.
 */
#include "capture/notify_user.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_app.h"

namespace kelvo {
namespace {

TEST(NotifyUser, FailuresShowEvenWithNotificationsOff) {
  Settings quiet;
  quiet.notifications = false;
  FakeApp f(quiet);
  notify_user(f.app, "Saved: /tmp/a.png", false);
  notify_user(f.app, "Could not take the screenshot. x", true);
  ASSERT_EQ(f.platform.notifier.shown.size(), 1u);
  EXPECT_EQ(f.platform.notifier.shown[0].title, "Kelvo");
  EXPECT_EQ(f.platform.notifier.shown[0].body, "Could not take the screenshot. x");
}

}  // namespace
}  // namespace kelvo
