#include "app/app_end.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hotkeys/apply_hotkeys.h"
#include "hotkeys/on_hotkey.h"
#include "platform/fake/fake_app.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;

// The shortcut service's thread presses without pause while the program ends, as a user
// holding the key at Quit would: once the App is gone, no press may reach it.
TEST(StopAppWork, NoShortcutPressReachesTheAppOnceItIsGone) {
  FakePlatform platform;
  auto app = std::make_unique<App>(Settings{}, platform.services());
  route_hotkeys(*app);
  apply_hotkeys(*app, Settings{});
  platform.hotkeys.keep_pressing(ShortcutAction::Full);
  while (platform.hotkeys.thread_presses < 5) std::this_thread::yield();

  EXPECT_TRUE(stop_app_work(*app, 1s));
  EXPECT_TRUE(platform.threads.stopped);
  app.reset();
  const uint64_t presses = platform.hotkeys.thread_presses;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(platform.hotkeys.thread_presses, presses) << "presses reached the App after it was destroyed";
}

}  // namespace
}  // namespace kelvo
