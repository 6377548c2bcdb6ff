#pragma once
// Writing an encoded picture: as a new file that never goes over one that appeared
// meanwhile, or over the file the user chose to replace. Neither leaves a partial file.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/result.h"

namespace kelvo {

// Creates `path` exclusively and writes `bytes` into it. When `path` exists by then,
// `next_path` gives another candidate (a fresh free name) and the write tries that one;
// without `next_path` it fails with the system's "File exists".
// On a failed write the partial file, created here, is removed. Returns the path written.
Result<std::string> write_new_file(std::string path, std::span<const uint8_t> bytes,
                                   const std::function<std::string()>& next_path);

// Creates `path` or replaces the file there with `bytes`. A replaced file keeps its
// permissions, and one with other hard links keeps them too (see the .cpp for how). A
// symbolic link at `path` is replaced, never written through. The error is the system's text.
Result<void> write_replacing_file(const std::string& path, std::span<const uint8_t> bytes);

// Writes all of `bytes` to a descriptor someone handed over (a pipe, a terminal, a file),
// from wherever it stands. A reader that went away is an error ("Broken pipe"), never a signal
// that ends this process. The error is the system's text.
Result<void> write_to_stream(int fd, std::span<const uint8_t> bytes);

}  // namespace kelvo
