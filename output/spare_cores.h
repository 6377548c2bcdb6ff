#pragma once
#include <cstddef>
#include <thread>

namespace kelvo {

// Whether big JPEG pictures are worth encoding in two bands on two threads (measured for JPEG
// on two-core machines whose second core was busy: slower there; from four cores on, it pays).
inline bool cores_to_spare() { return std::thread::hardware_concurrency() >= 4; }

// Cores this process may run on now: its CPU affinity, which taskset and cpusets narrow.
unsigned usable_cores();

// Whether `bytes` of PNG picture data are compressed in two parts on two threads. Two threads
// pay whenever a second core may be used: on an idle two-core machine the two halves run side by
// side, and on a busy one the scheduler shares the cores per thread, so two threads get a bigger
// share than one (a 4K picture, two cores, load 14 plus two busy loops: 1.50 s in two parts
// against 2.06 s in one). Small data is not worth a thread; zlib, which makes the first part,
// takes 32-bit lengths.
bool png_in_two_parts(std::size_t bytes, unsigned cores);
constexpr std::size_t kTwoPartsFrom = std::size_t(256) << 10;
constexpr std::size_t kTwoPartsBelow = std::size_t(1) << 32;

}  // namespace kelvo
