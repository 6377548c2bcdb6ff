#pragma once
// KELVO_TIMING=1 writes "kelvo-timing: MS STEP" on standard error at each step of a shot or a
// save, MS being the monotonic clock in milliseconds (the clock benchmarks read), so a
// benchmark can line the steps up with its own key press and first changed pixel.
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kelvo {

inline bool step_timing_on() {
  static const bool on = std::getenv("KELVO_TIMING") != nullptr;
  return on;
}

inline void step_timing(const char* step) {
  if (!step_timing_on()) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "kelvo-timing: %.1f %s\n", double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6, step);
}

}  // namespace kelvo
