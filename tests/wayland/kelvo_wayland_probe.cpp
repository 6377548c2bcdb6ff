// Drives the Wayland back-end from the command line for the end-to-end tests:
//   kelvo_wayland_probe capture DIR [--pointer]   one line of JSON per output; pixels in DIR/NAME.rgba
//   kelvo_wayland_probe focused                   the focused output's name (sway)
//   kelvo_wayland_probe repeat N [PAUSE_MS]       times N captures on one connection (for bench/),
//                                                 pausing between them as a user would
// DIR "-" captures without writing anything.
// Errors go to stderr with exit status 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wlr_screencopy.h"

using namespace kelvo;

static int capture(const std::string& dir, bool with_pointer) {
  WlrScreencopy copier;
  auto pictures = copier.capture_all(with_pointer);
  if (!pictures) {
    std::fprintf(stderr, "%s\n", pictures.error().c_str());
    return 1;
  }
  for (const MonitorPicture& m : *pictures) {
    if (dir == "-") continue;
    const std::string path = dir + "/" + m.name + ".rgba";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(m.picture.pixels.data(), 1, m.picture.pixels.size(), f) != m.picture.pixels.size()) {
      std::fprintf(stderr, "Cannot write %s\n", path.c_str());
      return 1;
    }
    std::fclose(f);
    const nlohmann::json line = {{"name", m.name},          {"x", m.picture.x},           {"y", m.picture.y},
                                 {"width", m.picture.width}, {"height", m.picture.height}, {"scale", m.scale}};
    std::printf("%s\n", line.dump().c_str());
  }
  return 0;
}

// The first capture (connecting included) and the median of the next `runs`, in ms.
static int repeat(int runs, int pause_ms) {
  using Clock = std::chrono::steady_clock;
  auto ms_since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  WlrScreencopy copier;
  auto start = Clock::now();
  auto first = copier.capture_all();
  const double first_ms = ms_since(start);
  if (!first) {
    std::fprintf(stderr, "%s\n", first.error().c_str());
    return 1;
  }
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    start = Clock::now();
    if (!copier.capture_all()) return 1;
    times.push_back(ms_since(start));
  }
  std::sort(times.begin(), times.end());
  std::printf("%s\n", nlohmann::json({{"first_ms", first_ms}, {"median_ms", times[times.size() / 2]}}).dump().c_str());
  return 0;
}

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "repeat") == 0)
    return repeat(std::max(1, std::atoi(argv[2])), argc == 4 ? std::max(0, std::atoi(argv[3])) : 0);
  if (argc >= 3 && std::strcmp(argv[1], "capture") == 0)
    return capture(argv[2], argc >= 4 && std::strcmp(argv[3], "--pointer") == 0);
  if (argc == 2 && std::strcmp(argv[1], "focused") == 0) {
    auto name = sway_focused_output();
    if (!name) {
      std::fprintf(stderr, "%s\n", name.error().c_str());
      return 1;
    }
    std::printf("%s\n", name->c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: kelvo_wayland_probe capture DIR [--pointer] | focused | repeat N [PAUSE_MS]\n");
  return 2;
}
