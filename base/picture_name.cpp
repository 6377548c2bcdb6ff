/*
 * Judges a path by its text alone, without opening the file: last_part drops the folders, and
 * picture_ending_length matches what is left against the known endings.
 */
#include "base/picture_name.h"

#include <algorithm>
#include <cctype>

namespace kelvo {
namespace {

std::string_view last_part(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The length of the picture ending `name` has (".png", ".jpg", ".jpeg"), else 0.
std::size_t picture_ending_length(std::string_view name) {
  auto ends_with = [name](std::string_view ending) {
    return name.size() >= ending.size() &&
           std::ranges::equal(name.substr(name.size() - ending.size()), ending,
                              [](char a, char b) { return std::tolower((unsigned char)a) == b; });
  };
  for (std::string_view ending : {".png", ".jpg", ".jpeg"})
    if (ends_with(ending)) return ending.size();
  return 0;
}

}  // namespace

std::string_view picture_format_of(std::string_view path) {
  std::string_view name = last_part(path);
  std::size_t ending = picture_ending_length(name);
  if (ending == 0) return "";
  // The letter after the dot settles the format: in "shot.JPG" that is index 8 - 4 + 1 = 5, 'J',
  // so "jpg".
  return std::tolower((unsigned char)name[name.size() - ending + 1]) == 'p' ? "png" : "jpg";
}

bool is_picture_file_name(std::string_view path) {
  std::string_view name = last_part(path);
  std::size_t ending = picture_ending_length(name);
  // A bare ".png" is all ending (4 > 4 is false) and is refused here, though picture_format_of
  // still gives "png" for it.
  return ending != 0 && name.size() > ending;
}

}  // namespace kelvo
