/*
 * Counts the cores open to the caller, and weighs that count and the data size for splitting PNG
 * compression.
 */
#include "output/spare_cores.h"

#include <sched.h>

namespace kelvo {

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

bool png_in_two_parts(std::size_t bytes, unsigned cores) {
  return cores >= 2 && bytes >= kTwoPartsFrom && bytes < kTwoPartsBelow;
}

}  // namespace kelvo
