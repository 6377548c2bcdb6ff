#pragma once
// A private folder under /tmp for one test, removed afterwards; file reading; and pointing
// XDG_STATE_HOME (where the crash log goes) somewhere else for a while.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace kelvo::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = "/tmp/kelvo-test-XXXXXX";
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets XDG_STATE_HOME for its lifetime and puts back what was there before. The crash log is
// then crash_log_in(dir).
class ScopedStateHome {
 public:
  explicit ScopedStateHome(const std::string& dir) {
    if (const char* old = getenv("XDG_STATE_HOME")) saved_ = old;
    setenv("XDG_STATE_HOME", dir.c_str(), 1);
  }
  ~ScopedStateHome() {
    if (saved_)
      setenv("XDG_STATE_HOME", saved_->c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
  }
  ScopedStateHome(const ScopedStateHome&) = delete;
  ScopedStateHome& operator=(const ScopedStateHome&) = delete;

 private:
  std::optional<std::string> saved_;
};

inline std::string crash_log_in(const std::filesystem::path& state_home) {
  return (state_home / "com.maelwick.kelvo" / "kelvo-error.log").string();
}

}  // namespace kelvo::testing
