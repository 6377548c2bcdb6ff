/*
 * Finds the user's folders from the environment, with fallbacks, and supplies the system time and
 * its local formatting. Relative paths are passed over as if unset, so the folders do not depend
 * on the working directory.
 */
#include "platform/gtk/xdg_known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include <glib.h>

namespace kelvo::gtk {
namespace {

std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value && value[0] == '/') return std::string(value);
  return std::nullopt;
}

std::optional<std::string> home() {
  if (auto h = absolute_env("HOME")) return h;
  // Used when HOME is unset or relative; the path is copied because getpwuid's record may be
  // overwritten by a later call.
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return std::string(pw->pw_dir);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> XdgKnownFolders::config_dir() {
  if (auto dir = absolute_env("XDG_CONFIG_HOME")) return dir;
  if (auto h = home()) return *h + "/.config";
  return std::nullopt;
}

std::optional<std::string> XdgKnownFolders::pictures_dir() {
  auto h = home();
  if (!h) return std::nullopt;
  // GLib reads user-dirs.dirs; an unset entry comes back empty or as the home folder itself.
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
  // With home /home/ann, an answer of /home/ann is passed over and /home/ann/Pictures is used, so
  // pictures do not land loose in the home folder.
  if (special && special[0] == '/' && std::string(special) != *h) return std::string(special);
  return *h + "/Pictures";
}

std::optional<std::string> XdgKnownFolders::temp_dir() {
  if (auto dir = absolute_env("TMPDIR")) return dir;
  return std::string("/tmp");
}

std::chrono::system_clock::time_point SystemClock::now() { return std::chrono::system_clock::now(); }

std::string SystemClock::format_local(std::chrono::system_clock::time_point t, const std::string& pattern) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[256];
  // strftime returns 0 when the text and its terminator do not fit, so a result over 255 bytes
  // comes back empty.
  std::size_t n = std::strftime(buf, sizeof buf, pattern.c_str(), &tm);
  return std::string(buf, n);
}

}  // namespace kelvo::gtk
