#pragma once
// Text from outside (a page, a file name) as valid UTF-8, so that it can go into a JSON answer
// or a message: JSON writers and message strings refuse anything else.
#include <string>
#include <string_view>

namespace kelvo {

// The text with every ill-formed sequence (stray bytes, overlong forms, surrogates, code points
// past U+10FFFF, cut-off sequences) replaced by U+FFFD, one per maximal ill-formed part, as
// Unicode advises. Valid text comes back unchanged.
std::string valid_utf8(std::string_view text);

}  // namespace kelvo
