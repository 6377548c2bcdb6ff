/*
 * Cuts the fixed prefix off a window label and parses the rest, so "overlay-2" gives 2; a parse
 * failure gets the same text as a wrong prefix.
 */
#include "app/editor_label.h"

#include <limits>
#include <string_view>

#include "app/unsigned_text.h"

namespace kelvo {

Result<uint64_t> editor_index(const std::string& label) {
  constexpr std::string_view prefix = "overlay-";
  if (!label.starts_with(prefix)) return fail("Not an editor window.");
  auto index = parse_unsigned(std::string_view(label).substr(prefix.size()), std::numeric_limits<uint64_t>::max());
  if (!index) return fail("Not an editor window.");
  return *index;
}

}  // namespace kelvo
