#include "base/utf8_text.h"

#include <cstdint>

namespace kelvo {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How many bytes of a well-formed sequence start at `at`; 0 when none does. `taken` gets the
// length of the ill-formed part to replace: the longest prefix that could have begun one.
std::size_t sequence_length(std::string_view text, std::size_t at, std::size_t& taken) {
  auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(at);
  taken = 1;
  if (lead < 0x80) return 1;
  std::size_t length;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead == 0xE0) length = 3, low = 0xA0;   // no overlong forms
  else if (lead == 0xED) length = 3, high = 0x9F;  // no surrogates
  else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
  else if (lead == 0xF0) length = 4, low = 0x90;   // no overlong forms
  else if (lead == 0xF4) length = 4, high = 0x8F;  // nothing past U+10FFFF
  else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
  else return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) return 0;
    uint8_t b = byte(at + i);
    if (i == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return 0;
    taken = i + 1;
  }
  return length;
}

}  // namespace

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t taken = 1;
    if (std::size_t length = sequence_length(text, at, taken)) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      out.append(kReplacement);
      at += taken;
    }
  }
  return out;
}

}  // namespace kelvo
