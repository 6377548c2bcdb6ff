// Figures for the command dispatcher and the settings file, each beside a reference
// measured in the same run: a direct handler call, and a plain in-place file write.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/dispatcher.h"
#include "platform/fake/fake_app.h"
#include "settings/settings_file.h"

using namespace kelvo;
using Steady = std::chrono::steady_clock;

// Each run is timed by itself, so a few slow ones hardly move the result. With an even count the
// upper of the two middle values is taken: index 10000 of 20000. At least one run is needed.
static double median_us(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Steady::now();
    work();
    times.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

int main() {
  FakeApp f;
  f.platform.windows.windows["about"];
  CommandCall call{"open_link", "main", {{"which", "help"}}, std::nullopt};
  int answers = 0;
  double dispatched = median_us(20000, [&] { dispatch(f.app, call, [&](CommandReply) { ++answers; }); });
  double direct = median_us(20000, [&] { (void)f.platform.opener.open_uri("https://maelwick.example/kelvo-help.html"); });
  std::printf("dispatch \"open_link\" (fake opener): median %.2f us; direct opener call: %.2f us\n", dispatched, direct);

  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/kelvo-bench-XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);
  FakeKnownFolders folders;
  folders.config = dir.string();
  Settings s;
  double replaced = median_us(200, [&] { (void)write_settings(folders, s); });
  std::string text = render_settings(s);
  auto plain_path = dir / "plain.json";
  // The temporary stream closes at the end of the statement, so opening, writing and closing are
  // all timed. A file of its own keeps the settings file untouched for the loads below.
  double in_place = median_us(200, [&] { std::ofstream(plain_path, std::ios::binary | std::ios::trunc) << text; });
  std::printf("write_settings (temporary file, fsync, rename): median %.0f us; in-place write without fsync: %.0f us\n",
              replaced, in_place);
  // Reads what the write_settings runs left in the directory, so it has to come after them and
  // before the removal.
  double loaded = median_us(2000, [&] { (void)load_settings(folders); });
  std::printf("load_settings: median %.1f us\n", loaded);
  std::filesystem::remove_all(dir);
  // The count also shows that dispatching really answered; without one answer the run fails.
  return answers > 0 ? 0 : 1;
}
