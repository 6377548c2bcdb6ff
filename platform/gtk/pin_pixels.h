#pragma once
// A pin holds its picture as cairo holds pictures: 32-bit native-endian ARGB words with the
// colour premultiplied by alpha. These convert from and back to straight RGBA bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvo::gtk {

// RGBA rows (width × 4 bytes each) into rows `stride` bytes apart at `out`.
void rgba_to_premultiplied(const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out, std::size_t stride);

// The other way; colours of opaque pixels come back exactly, translucent ones to the nearest.
std::vector<uint8_t> premultiplied_to_rgba(const uint8_t* in, std::size_t stride, uint32_t width, uint32_t height);

}  // namespace kelvo::gtk
