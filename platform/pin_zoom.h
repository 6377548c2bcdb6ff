#pragma once
// A pin's zoom: 10 % to 400 % in steps of 10 %, one step per wheel notch. The window takes the
// zoomed picture's size and moves so that the point under the pointer stays under it.
#include <cstdint>

namespace kelvo {

inline constexpr int kPinZoomMin = 10;
inline constexpr int kPinZoomMax = 400;
inline constexpr int kPinZoomStep = 10;

// The zoom after `notches` wheel notches (up: positive) from `percent`, kept in range.
int zoom_after(int percent, int notches);

// One side of the picture at `percent`, rounded to the nearest pixel and never below 1.
uint32_t zoomed_side(uint32_t side, int percent);

// Where a window edge goes when one side of it changes from `old_size` to `new_size` and the
// point `pointer` pixels in from that edge stays put: the edge's new place (same units).
int zoom_edge(int edge, double pointer, int old_size, int new_size);

}  // namespace kelvo
