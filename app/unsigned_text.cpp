/*
 * Reads decimal text digit by digit and stops at the first error.
 */
#include "app/unsigned_text.h"

namespace kelvo {

Result<uint64_t> parse_unsigned(std::string_view text, uint64_t max) {
  if (text.empty()) return fail("cannot parse integer from empty string");
  // A lone "+" is kept, so the loop refuses it as an invalid digit.
  if (text.front() == '+' && text.size() > 1) text.remove_prefix(1);
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fail("invalid digit found in string");
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // With max 255 and value 25, digit 5 passes (250 / 10 = 25) and digit 6 fails (249 / 10 = 24).
    if (value > (max - digit) / 10) return fail("number too large to fit in target type");
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace kelvo
