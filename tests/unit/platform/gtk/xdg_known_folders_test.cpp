#include "platform/gtk/xdg_known_folders.h"

#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

namespace kelvo::gtk {
namespace {

// Sets environment variables for one test and puts the old values back.
class Env {
 public:
  void set(const char* name, const char* value) {
    if (!saved_.contains(name)) saved_[name] = getenv(name) ? std::optional<std::string>(getenv(name)) : std::nullopt;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~Env() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(XdgKnownFolders, ConfigAndTempFollowTheEnvironment) {
  Env env;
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
  Env env;
  env.set("TZ", "UTC");
  tzset();
  SystemClock clock;
  auto t = std::chrono::sys_days{std::chrono::year{2026} / 3 / 4} + std::chrono::hours{5} + std::chrono::minutes{6} +
           std::chrono::seconds{7};
  EXPECT_EQ(clock.format_local(t, "%Y-%m-%d %H-%M-%S"), "2026-03-04 05-06-07");
}

}  // namespace
}  // namespace kelvo::gtk
