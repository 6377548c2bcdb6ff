// Pointer and keys for a headless KWin session, through KWin's fake input protocol (granted to
// this program by its desktop entry), driven from standard input, one command a line:
//   move X Y           the pointer to X,Y in the layout
//   press / release    the left button
//   key CODE[+CODE...] evdev key codes held down in order, then released in reverse
// Prints "ready" once KWin has the device and "ok" after each command has reached it; ends when
// standard input closes.
#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <wayland-client.h>

#include "fake-input-client-protocol.h"

namespace {

org_kde_kwin_fake_input* fake_input = nullptr;

void on_global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
    fake_input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

std::vector<uint32_t> key_codes(const std::string& text) {
  std::vector<uint32_t> codes;
  std::stringstream in(text);
  std::string code;
  while (std::getline(in, code, '+')) codes.push_back(uint32_t(std::strtoul(code.c_str(), nullptr, 10)));
  return codes;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "no Wayland display\n");
    return 1;
  }
  static const wl_registry_listener listener = {on_global, on_global_remove};
  wl_registry_add_listener(wl_display_get_registry(display), &listener, nullptr);
  wl_display_roundtrip(display);
  if (!fake_input) {
    std::fprintf(stderr, "the compositor offers no fake input (is this program granted it?)\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fake_input, "kelvo tests", "drives the editor like a user");
  wl_display_roundtrip(display);
  std::printf("ready\n");
  std::fflush(stdout);
  char line[256];
  while (std::fgets(line, sizeof line, stdin)) {
    unsigned x = 0, y = 0;
    char codes[200];
    if (std::sscanf(line, "move %u %u", &x, &y) == 2) {
      org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_int(int(x)), wl_fixed_from_int(int(y)));
    } else if (std::strncmp(line, "press", 5) == 0) {
      org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    } else if (std::strncmp(line, "release", 7) == 0) {
      org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (std::sscanf(line, "key %199s", codes) == 1) {
      const std::vector<uint32_t> held = key_codes(codes);
      for (uint32_t code : held) org_kde_kwin_fake_input_keyboard_key(fake_input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
      for (auto it = held.rbegin(); it != held.rend(); ++it)
        org_kde_kwin_fake_input_keyboard_key(fake_input, *it, WL_KEYBOARD_KEY_STATE_RELEASED);
    } else {
      std::printf("error: unknown command\n");
      std::fflush(stdout);
      continue;
    }
    wl_display_roundtrip(display);
    std::printf("ok\n");
    std::fflush(stdout);
  }
  wl_display_disconnect(display);
  return 0;
}
