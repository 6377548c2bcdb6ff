#include "base/picture_name.h"

#include <algorithm>
#include <cctype>

namespace kelvo {

bool is_picture_file_name(std::string_view path) {
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto ends_with = [name](std::string_view ending) {
    return name.size() > ending.size() &&
           std::ranges::equal(name.substr(name.size() - ending.size()), ending,
                              [](char a, char b) { return std::tolower((unsigned char)a) == b; });
  };
  return ends_with(".png") || ends_with(".jpg") || ends_with(".jpeg");
}

}  // namespace kelvo
