#pragma once
// Which picture format a file name's ending names, and which names a picture may be written
// under from the command line: the endings the README promises, whoever asks (the client
// checks before it asks, the running Kelvo again).
#include <string_view>

namespace kelvo {

// "png" for a name ending in .png, "jpg" for .jpg or .jpeg, in any letter case; "" otherwise.
std::string_view picture_format_of(std::string_view path);

// Whether the last part of `path` is a name ending in .png, .jpg or .jpeg, in any letter case,
// with something before the ending.
bool is_picture_file_name(std::string_view path);

}  // namespace kelvo
