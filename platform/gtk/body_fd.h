#pragma once
// A picture body that the pages' process handed over in a descriptor (a memfd). Its size is
// whatever the other process made it (a sparse memfd of a terabyte costs nothing to make), so
// the size is checked against the caller's limit before anything is allocated.
#include <cstdint>
#include <vector>

#include "base/result.h"

namespace kelvo::gtk {

// The descriptor's whole content; closes it. "No picture received." for anything but a
// regular file (a memfd is one), "The picture is too large." past `limit` bytes, and "The
// picture is incomplete." when it shrinks while being read.
Result<std::vector<uint8_t>> read_body_fd(int fd, uint64_t limit);

}  // namespace kelvo::gtk
