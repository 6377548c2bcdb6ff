#pragma once
// Failures the user can see are values: the error string is the exact text shown.
#include <expected>
#include <string>

namespace kelvo {

template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace kelvo
