#pragma once
// A compiled message catalogue (msgfmt's .mo file), read by Kelvo itself: the C library's
// gettext picks a catalogue only when the process locale lets it (glibc 2.43 ignores LANGUAGE
// under C.UTF-8), while Kelvo's language is its own choice.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvo {

class Catalogue {
 public:
  // The catalogue in `path`; nullopt when it is missing or not a well-formed .mo file.
  static std::optional<Catalogue> read(const std::string& path);

  // The translation of `text`, or nullptr when the catalogue has none (or an empty one).
  const char* find(std::string_view text) const;

 private:
  std::vector<char> bytes_;  // the file; the table points into it
  std::unordered_map<std::string_view, const char*> texts_;
};

}  // namespace kelvo
