#pragma once
// Writing an encoded picture as a new file: never over a file that appeared meanwhile, and
// never leaving a partial file behind.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "app/result.h"

namespace kelvo {

// Creates `path` exclusively and writes `bytes` into it. When `path` exists by then,
// `next_path` gives another candidate (a fresh free name) and the write tries that one;
// without `next_path` it fails with the system's "File exists".
// On a failed write the partial file, created here, is removed. Returns the path written.
Result<std::string> write_new_file(std::string path, std::span<const uint8_t> bytes,
                                   const std::function<std::string()>& next_path);

}  // namespace kelvo
