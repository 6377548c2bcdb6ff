#pragma once
// A compiled message catalogue (msgfmt's .mo file), read by Kelvo itself: the C library's
// gettext picks a catalogue only when the process locale lets it (glibc 2.43 ignores LANGUAGE
// under C.UTF-8), while Kelvo's language is its own choice.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/plural_rule.h"

namespace kelvo {

class Catalogue {
 public:
  // The catalogue in `path`; nullopt when it is missing or not a well-formed .mo file.
  static std::optional<Catalogue> read(const std::string& path);

  // The translation of `text`, or nullptr when the catalogue has none (or an empty one).
  const char* find(std::string_view text) const;
  // The form of a text with a number that `n` takes, by the catalogue's plural rule; nullptr
  // when the catalogue has no such form.
  const char* find_plural(std::string_view singular, unsigned long n) const;

 private:
  std::vector<char> bytes_;  // the file; the table points into it
  std::unordered_map<std::string_view, const char*> texts_;
  std::unordered_map<std::string_view, std::string_view> plurals_;  // every form, NUL between them
  std::optional<PluralRule> rule_;
};

}  // namespace kelvo
