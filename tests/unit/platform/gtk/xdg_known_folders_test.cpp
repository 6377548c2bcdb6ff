/*
 * Checks folder lookup and local time formatting under variables set through ScopedEnv, which
 * restores them when the test ends. The folders object exists before the variables change, so it
 * has to read them at each call.
 */
#include "platform/gtk/xdg_known_folders.h"

#include <ctime>

#include <gtest/gtest.h>

#include "tests/unit/platform/gtk/scoped_env.h"

namespace kelvo::gtk {
namespace {

TEST(XdgKnownFolders, ConfigAndTempFollowTheEnvironment) {
  testing::ScopedEnv env;
  XdgKnownFolders folders;
  env.set("HOME", "/home/ada");
  env.set("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(folders.config_dir(), "/cfg");
  env.set("XDG_CONFIG_HOME", "relative/cfg");  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(folders.config_dir(), "/home/ada/.config");
  env.set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(folders.config_dir(), "/home/ada/.config");

  env.set("TMPDIR", "/var/tmp/ada");
  EXPECT_EQ(folders.temp_dir(), "/var/tmp/ada");
  env.set("TMPDIR", "");
  EXPECT_EQ(folders.temp_dir(), "/tmp");
}

TEST(SystemClock, FormatsLocalTime) {
  testing::ScopedEnv env;
  env.set("TZ", "UTC");
  // The C library caches the time zone, so the new TZ is sure to count only after tzset.
  tzset();
  SystemClock clock;
  auto t = std::chrono::sys_days{std::chrono::year{2026} / 3 / 4} + std::chrono::hours{5} + std::chrono::minutes{6} +
           std::chrono::seconds{7};
  EXPECT_EQ(clock.format_local(t, "%Y-%m-%d %H-%M-%S"), "2026-03-04 05-06-07");
  // ScopedEnv restores variables but does not call tzset, so the cached UTC zone is dropped here.
  env.set("TZ", nullptr);
  tzset();
}

}  // namespace
}  // namespace kelvo::gtk
