// Drives the Wayland back-end from the command line for the end-to-end tests:
//   kelvo_wayland_probe capture DIR [--pointer]   one line of JSON per output; pixels in DIR/NAME.rgba
//   kelvo_wayland_probe focused                   the focused output's name (sway)
// Errors go to stderr with exit status 1.
#include <cstdio>
#include <cstring>
#include <string>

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

int main(int argc, char** argv) {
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
  std::fprintf(stderr, "usage: kelvo_wayland_probe capture DIR [--pointer] | focused\n");
  return 2;
}
