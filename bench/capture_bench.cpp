// Capture of one 3840×2160 monitor into straight RGBA, on a private Xvfb showing a
// desktop-like picture. References in the same run: plain GetImage (a server without
// MIT-SHM) and the floor of touching that much memory (a fresh 33 MB buffer, filled).
#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "bench/desktop_scene.h"
#include "bench/median.h"
#include "capture/capture_screens.h"
#include "platform/fake/fake_app.h"
#include "platform/x11/x11_screen_capture.h"
#include "tests/support/xvfb_server.h"

using namespace kelvo;

// Big blocks in their own mappings, as the program allocates them (see app/run.cpp).
static const int kMallocLikeTheProgram = mallopt(M_MMAP_THRESHOLD, 1 << 20);

int main() {
  constexpr uint32_t kW = 3840, kH = 2160;
  constexpr int kRuns = 30;
  auto shm_server = testing_support::XvfbServer::start("3840x2160x24");
  auto plain_server = testing_support::XvfbServer::start("3840x2160x24", {"-extension", "MIT-SHM"});
  if (!shm_server || !plain_server) {
    std::printf("Xvfb is not available; nothing measured\n");
    return 1;
  }
  const auto scene = bench::desktop_scene(kW, kH);
  bench::paint_root(shm_server->display().c_str(), scene, kW, kH);
  bench::paint_root(plain_server->display().c_str(), scene, kW, kH);

  X11ScreenCapture shm(shm_server->display().c_str());
  X11ScreenCapture plain(plain_server->display().c_str());
  const auto first = shm.capture_all();
  const bool exact = first && first->size() == 1 && first->front().picture.pixels == scene;
  const double shm_ms = bench::median_ms(kRuns, [&] { (void)shm.capture_all(); });
  const double plain_ms = bench::median_ms(kRuns / 3, [&] { (void)plain.capture_all(); });
  const double floor_ms = bench::median_ms(kRuns, [&] {
    std::vector<uint8_t> fresh(scene.size());
    std::memcpy(fresh.data(), scene.data(), scene.size());
  });

  // The whole capture step as the full-screen save runs it (monitors, alpha pass, no cursor).
  FakeApp f;
  f.app.services.screens = &shm;
  const double all_ms = bench::median_ms(kRuns, [&] { (void)capture_screens(f.app); });

  std::printf("3840x2160, %d runs each, shared memory %s, pixels exact: %s\n", kRuns,
              shm.uses_shared_memory() ? "on" : "OFF", exact ? "yes" : "NO");
  bench::report("X11 capture_all to RGBA (MIT-SHM)", shm_ms, "plain GetImage to RGBA", plain_ms);
  bench::report("capture_screens (list, capture, alpha)", all_ms, "floor: fresh 33 MB buffer copy", floor_ms);
  return exact ? 0 : 1;
}
