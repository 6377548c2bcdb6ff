/*
 * Works out byte limits for picture bodies from the monitors' sizes; body_limit chooses by
 * command, and check_body_size accepts a body of exactly the limit.
 */
#include "base/body_limit.h"

#include <algorithm>

#include "base/translate.h"

namespace kelvo {

uint64_t largest_composed_rgba(const std::vector<ScreenPicture>& pictures) {
  uint64_t largest = uint64_t(1080) * 1920;  // the tallest fixed card
  for (const ScreenPicture& p : pictures) {
    // For 1920 × 1080, pad is 385, giving 2690 × 1850 pixels, or 19,906,000 bytes once multiplied
    // by four.
    uint64_t pad = std::max(p.width, p.height) / 5 + 1;  // the widest padding, rounded up
    largest = std::max(largest, (p.width + 2 * pad) * (p.height + 2 * pad));
  }
  return largest * 4;
}

uint64_t body_limit(std::string_view command, const std::vector<ScreenPicture>* pictures) {
  // Null counts as no pictures, which leaves the fixed card's 8,294,400 bytes.
  uint64_t rgba = largest_composed_rgba(pictures ? *pictures : std::vector<ScreenPicture>{});
  return command == "copy_shot" || command == "pin_shot" ? rgba : std::max(kEncodedFileCap, rgba);
}

Result<void> check_body_size(uint64_t size, uint64_t limit) {
  if (size > limit) return fail(_("The picture is too large."));
  return {};
}

}  // namespace kelvo
