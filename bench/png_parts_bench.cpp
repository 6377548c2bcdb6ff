// PNG encoding of a 3840×2160 desktop-like picture, as the clipboard gets it: compressed in one
// part on one thread, or in two parts on two threads. The two are interleaved round by round,
// so a busy machine slows them alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/desktop_scene.h"
#include "output/png_encoder.h"

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  constexpr uint32_t w = 3840, h = 2160;
  const std::vector<uint8_t> rgba = kelvo::bench::desktop_scene(w, h);
  std::vector<double> times[2];
  std::size_t size[2] = {};
  for (int r = 0; r < rounds; ++r) {
    for (int parts = 0; parts < 2; ++parts) {
      const auto start = std::chrono::steady_clock::now();
      auto png = kelvo::encode_png(rgba, w, h, parts == 1);
      times[parts].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (!png) return 1;
      size[parts] = png->size();
    }
  }
  for (int parts = 0; parts < 2; ++parts) {
    auto& t = times[parts];
    std::sort(t.begin(), t.end());
    std::printf("4K desktop-like PNG, %s: median %.1f ms (min %.1f, max %.1f, n=%d), %.1f MB\n",
                parts ? "two parts on two threads" : "one part", t[t.size() / 2], t.front(), t.back(), rounds,
                double(size[parts]) / 1e6);
  }
}
