#pragma once
// A pin's zoom: 10 % to 400 % in steps of 10 %, one step per wheel notch. The window keeps its
// top-left corner and takes the zoomed picture's size.
#include <cstdint>

namespace kelvo {

inline constexpr int kPinZoomMin = 10;
inline constexpr int kPinZoomMax = 400;
inline constexpr int kPinZoomStep = 10;

// The zoom after `notches` wheel notches (up: positive) from `percent`, kept in range.
int zoom_after(int percent, int notches);

// One side of the picture at `percent`, rounded to the nearest pixel and never below 1.
uint32_t zoomed_side(uint32_t side, int percent);

}  // namespace kelvo
