// Full-screen save of a 3840×2160 desktop-like screen, from the press (start_full_save) to
// the file written and closed, on a private Xvfb. Reference in the same run: scrot saving
// the same screen to PNG, whole process (fork to exit).
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bench/desktop_scene.h"
#include "bench/median.h"
#include "output/full_save.h"
#include "platform/fake/fake_app.h"
#include "platform/x11/x11_screen_capture.h"
#include "tests/support/xvfb_server.h"

extern char** environ;
using namespace kelvo;
namespace fs = std::filesystem;

int main() {
  constexpr uint32_t kW = 3840, kH = 2160;
  constexpr int kRuns = 15;
  auto server = testing_support::XvfbServer::start("3840x2160x24");
  if (!server) {
    std::printf("Xvfb is not available; nothing measured\n");
    return 1;
  }
  bench::paint_root(server->display().c_str(), bench::desktop_scene(kW, kH), kW, kH);

  std::string dir_template = (fs::temp_directory_path() / "kelvo-bench-XXXXXX").string();
  const fs::path dir = mkdtemp(dir_template.data());
  X11ScreenCapture screens(server->display().c_str());
  FakeApp f;  // real capture and files; the pointer, clock and notifier are stand-ins
  f.app.services.screens = &screens;
  f.platform.folders.pictures = dir.string();

  auto run = [&](const char* format) {
    (void)f.app.shared.settings.with_locked([&](Settings& s) { s.format = format; s.quality = 90; });
    uintmax_t size = 0;
    const double ms = bench::median_ms(kRuns, [&] {
      fs::remove_all(dir / "Kelvo");
      f.platform.notifier.shown.clear();
      start_full_save(f.app);
      for (auto& e : fs::directory_iterator(dir / "Kelvo")) size = e.file_size();
    });
    const auto bodies = f.platform.notifier.bodies();
    if (bodies.empty() || !bodies[0].starts_with("Saved: ")) std::printf("save failed: %s\n", bodies.empty() ? "?" : bodies[0].c_str());
    return std::pair(ms, size);
  };
  const auto [png_ms, png_size] = run("png");
  const auto [jpg_ms, jpg_size] = run("jpg");

  const std::string scrot_file = (dir / "scrot.png").string();
  const std::string display = "DISPLAY=" + server->display();
  const double scrot_ms = bench::median_ms(5, [&] {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
    env.push_back(const_cast<char*>(display.c_str()));
    env.push_back(nullptr);
    const char* argv[] = {"scrot", "-o", scrot_file.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "scrot", nullptr, nullptr, const_cast<char**>(argv), env.data()) == 0) waitpid(pid, nullptr, 0);
  });
  const uintmax_t scrot_size = fs::exists(scrot_file) ? fs::file_size(scrot_file) : 0;
  fs::remove_all(dir);

  std::printf("3840x2160 desktop-like screen, medians of %d saves (scrot: 5 runs)\n", kRuns);
  bench::report("full-screen save, PNG", png_ms, "scrot, PNG, whole process", scrot_ms);
  std::printf("  PNG %.1f MB (scrot %.1f MB); ours / scrot = %.2f\n", png_size / 1e6, scrot_size / 1e6,
              scrot_ms > 0 ? png_ms / scrot_ms : 0.0);
  bench::report("full-screen save, JPEG q90", jpg_ms, "scrot, PNG, whole process", scrot_ms);
  std::printf("  JPEG %.1f MB\n", jpg_size / 1e6);
  return 0;
}
