#pragma once
// Texts the user reads go through _() (translated where they are made) or N_() (marked for the
// catalogue, translated later with _()). Texts with values in them use named places, "{path}",
// filled by fill(): a translation may put them in any order. A text that shows a number goes
// through P_(), which picks the language's form for that number ("1 second", "2 seconds").
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace kelvo {

inline constexpr const char* kTextDomain = "kelvo";

// From the catalogue start_language() chose (base/language.h); `text` itself before that or
// where the catalogue has no translation.
const char* _(const char* text);
inline constexpr const char* N_(const char* text) { return text; }
// The form of a text with a number that `n` takes in the chosen catalogue; the English form
// where it has none.
const char* P_(const char* singular, const char* plural, unsigned long n);

// `pattern` with every "{name}" replaced by its value; names not given stay as they are.
std::string fill(std::string_view pattern, std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace kelvo
