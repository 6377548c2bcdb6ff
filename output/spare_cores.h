#pragma once
#include <thread>

namespace kelvo {

// Whether big pictures are worth encoding on two threads. With two cores the second one is
// usually busy with the X server, the web views or other programs: measured on such machines,
// a 4K save took 30 to 45 % longer in two parts than in one. From four cores on, it pays.
inline bool cores_to_spare() { return std::thread::hardware_concurrency() >= 4; }

}  // namespace kelvo
