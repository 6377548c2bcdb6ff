// Full-screen save of a 3840×2160 desktop-like screen, from the press (start_full_save) to
// the file written and closed, on a private Xvfb. Reference in the same run: scrot saving
// the same screen to PNG, whole process (fork to exit). The three are interleaved round by
// round, so a busy machine slows them alike.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bench/desktop_scene.h"
#include "bench/median.h"
#include "output/full_save.h"
#include "output/png_encoder.h"
#include "platform/fake/fake_app.h"
#include "platform/x11/x11_screen_capture.h"
#include "tests/support/xvfb_server.h"

extern char** environ;
using namespace kelvo;
namespace fs = std::filesystem;

namespace {

double elapsed_ms(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

// Big blocks in their own mappings, as the program allocates them (see app/run.cpp).
static const int kMallocLikeTheProgram = mallopt(M_MMAP_THRESHOLD, 1 << 20);

int main(int argc, char** argv) {
  constexpr uint32_t kW = 3840, kH = 2160;
  // "--scene FILE" writes the desktop-like picture as PNG for the press-to-file benchmark.
  if (argc > 2 && std::strcmp(argv[1], "--scene") == 0) {
    auto png = encode_png(bench::desktop_scene(kW, kH), kW, kH);
    FILE* f = std::fopen(argv[2], "wb");
    const bool ok = png && f && std::fwrite(png->data(), 1, png->size(), f) == png->size();
    if (f) std::fclose(f);
    return ok ? 0 : 1;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  auto server = testing_support::XvfbServer::start("3840x2160x24");
  if (!server) {
    std::printf("Xvfb is not available; nothing measured\n");
    return 1;
  }
  bench::paint_root(server->display().c_str(), bench::desktop_scene(kW, kH), kW, kH);

  std::string dir_template = (fs::temp_directory_path() / "kelvo-bench-XXXXXX").string();
  const fs::path dir = mkdtemp(dir_template.data());
  X11ScreenCapture screens(server->display().c_str());
  FakeApp f;  // real capture, encoders and files; the pointer, clock and notifier are stand-ins
  f.app.services.screens = &screens;
  f.platform.folders.pictures = dir.string();

  uintmax_t png_size = 0, jpg_size = 0, scrot_size = 0;
  bool all_saved = true;
  auto save = [&](const char* format, uintmax_t& size) {
    (void)f.app.shared.settings.with_locked([&](Settings& s) {
      s.format = format;
      s.quality = 90;
    });
    fs::remove_all(dir / "Kelvo");
    f.platform.notifier.shown.clear();
    const double ms = elapsed_ms([&] { start_full_save(f.app); });
    const auto bodies = f.platform.notifier.bodies();
    all_saved = all_saved && bodies.size() == 1 && bodies[0].starts_with("Saved: ");
    for (auto& e : fs::directory_iterator(dir / "Kelvo")) size = e.file_size();
    return ms;
  };

  const std::string scrot_file = (dir / "scrot.png").string();
  const std::string display = "DISPLAY=" + server->display();
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
  env.push_back(const_cast<char*>(display.c_str()));
  env.push_back(nullptr);
  auto scrot = [&] {
    return elapsed_ms([&] {
      const char* args[] = {"scrot", "-o", scrot_file.c_str(), nullptr};
      pid_t pid;
      if (posix_spawnp(&pid, "scrot", nullptr, nullptr, const_cast<char**>(args), env.data()) == 0)
        waitpid(pid, nullptr, 0);
    });
  };

  save("png", png_size);  // warm-up: connection, shared memory, allocator
  std::vector<double> png, jpg, ref;
  for (int r = 0; r < rounds; ++r) {
    png.push_back(save("png", png_size));
    jpg.push_back(save("jpg", jpg_size));
    ref.push_back(scrot());
  }
  if (fs::exists(scrot_file)) scrot_size = fs::file_size(scrot_file);
  fs::remove_all(dir);

  std::printf("3840x2160 desktop-like screen, %d interleaved rounds%s\n", rounds, all_saved ? "" : " (A SAVE FAILED)");
  bench::report("full-screen save, PNG", median(png), "scrot, PNG, whole process", median(ref));
  std::printf("  ours / scrot = %.2f; PNG %.2f MB (scrot %.2f MB)\n", median(png) / median(ref), png_size / 1e6,
              scrot_size / 1e6);
  bench::report("full-screen save, JPEG q90", median(jpg), "scrot, PNG, whole process", median(ref));
  std::printf("  JPEG %.2f MB\n", jpg_size / 1e6);
  return all_saved ? 0 : 1;
}
