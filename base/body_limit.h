#pragma once
// How large a picture body ("copy_shot", "pin_shot", "save_shot") a page may hand over. The transports ask
// before they allocate or read anything: a page can declare any size (a sparse memfd of a
// terabyte costs it nothing), and the program must not try to hold it.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/image.h"

namespace kelvo {

// Encoded files (PNG, JPEG) are smaller than their raw pixels as a rule; this leaves room for
// the rare picture that does not compress, and for a second copy in flight.
inline constexpr uint64_t kEncodedFileCap = uint64_t(256) << 20;

// The largest RGBA picture the editor can compose from these pictures: the largest monitor
// with a background card around it (at most a fifth of its longer side on every edge) or a
// fixed card of 1080 × 1920, four bytes a pixel.
uint64_t largest_composed_rgba(const std::vector<ScreenPicture>& pictures);

// The largest body worth reading for `command` while these pictures (or none) are the current
// shot: raw RGBA for "copy_shot" and "pin_shot", so no more than largest_composed_rgba; an encoded file for
// anything else, so kEncodedFileCap, or more for monitors whose raw pictures exceed it.
uint64_t body_limit(std::string_view command, const std::vector<ScreenPicture>* pictures);

// "The picture is too large." for a body longer than `limit` bytes.
Result<void> check_body_size(uint64_t size, uint64_t limit);

}  // namespace kelvo
