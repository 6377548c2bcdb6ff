// A pointer for a headless compositor's seat, driven from standard input, one command a line:
//   move X Y        to X,Y in the layout (pixels of a WIDTH x HEIGHT layout given as arguments)
//   press / release the left button
// Prints "ready" once the compositor has the device and "ok" after each command has reached it;
// ends when standard input closes. (Without a pointer device a headless seat gives programs no
// pointer events at all, and sway's own `seat cursor` moves do not reach a surface during a drag.)
#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace {

struct Globals {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g->seat)
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    g->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kelvo_virtual_pointer LAYOUT_WIDTH LAYOUT_HEIGHT\n");
    return 2;
  }
  const uint32_t width = uint32_t(std::atoi(argv[1])), height = uint32_t(std::atoi(argv[2]));
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "no Wayland display\n");
    return 1;
  }
  Globals g;
  static const wl_registry_listener listener = {on_global, on_global_remove};
  wl_registry_add_listener(wl_display_get_registry(display), &listener, &g);
  wl_display_roundtrip(display);
  if (!g.manager) {
    std::fprintf(stderr, "the compositor offers no virtual pointers\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.manager, g.seat);
  wl_display_roundtrip(display);
  std::printf("ready\n");
  std::fflush(stdout);
  char line[128];
  uint32_t time = 0;
  while (std::fgets(line, sizeof line, stdin)) {
    unsigned x = 0, y = 0;
    time += 10;
    if (std::sscanf(line, "move %u %u", &x, &y) == 2)
      zwlr_virtual_pointer_v1_motion_absolute(pointer, time, x, y, width, height);
    else if (std::strncmp(line, "press", 5) == 0)
      zwlr_virtual_pointer_v1_button(pointer, time, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    else if (std::strncmp(line, "release", 7) == 0)
      zwlr_virtual_pointer_v1_button(pointer, time, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    else
      continue;
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    std::printf("ok\n");
    std::fflush(stdout);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_disconnect(display);
  return 0;
}
