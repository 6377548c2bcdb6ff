#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace kelvo::bench {

// Runs `work` `runs` times after one warm-up and returns the median in milliseconds.
inline double median_ms(int runs, const std::function<void()>& work) {
  work();
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

inline void report(const char* what, double ms, const char* reference, double reference_ms) {
  std::printf("%-44s median %8.1f ms   | %-34s median %8.1f ms\n", what, ms, reference, reference_ms);
}

}  // namespace kelvo::bench
