#include "base/translate.h"

namespace kelvo {

std::string fill(std::string_view pattern,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  std::size_t at = 0;
  while (at < pattern.size()) {
    std::size_t open = pattern.find('{', at);
    std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
    if (close == std::string_view::npos) break;
    out += pattern.substr(at, open - at);
    std::string_view name = pattern.substr(open + 1, close - open - 1);
    const std::string_view* value = nullptr;
    for (const auto& [key, text] : values) {
      if (key == name) value = &text;
    }
    // A value is put in as it is, never read again: a path holding "{x}" stays that path.
    out += value ? *value : pattern.substr(open, close - open + 1);
    at = close + 1;
  }
  out += pattern.substr(at);
  return out;
}

}  // namespace kelvo
