#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvo {

// A baseline JPEG (4:2:0, standard Huffman tables) of straight RGBA rows encoded as two
// bands on two cores and joined through restart markers into one file. `quality` must be
// 1..100 already. Nothing when libjpeg fails; callers then use the one-piece encoder.
std::optional<std::vector<uint8_t>> jpeg_in_two_bands(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                                      int quality);

}  // namespace kelvo
