#pragma once
// Global shortcuts on X11: passive key grabs on the root window, made on a connection of
// their own whose events are read by a thread of their own.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/services.h"

namespace kelvo {

class X11HotkeyService : public HotkeyService {
 public:
  // Connects to `display` (nullptr: $DISPLAY) and starts the event thread.
  static Result<std::unique_ptr<X11HotkeyService>> connect(const char* display = nullptr);
  ~X11HotkeyService() override;

  void set_handler(Handler handler) override;
  // Grabs every keycode that gives the key, with each NumLock/CapsLock variant of the
  // modifiers. When another client holds any of them, the grabs made so far are undone.
  Result<void> bind(ShortcutAction action, const Shortcut& shortcut) override;
  void unbind_all() override;
  // Tries the grabs bind() would make and undoes them at once.
  bool held_elsewhere(const Shortcut& shortcut) override;
  // Ends the event thread; the grabs go with the connection when the service is destroyed.
  void stop() override;

 private:
  struct Grab {
    xcb_keycode_t code;
    uint16_t mods;  // without lock modifiers
    Shortcut shortcut;
    ShortcutAction action;
  };
  struct GrabKey {
    xcb_keycode_t code;
    uint16_t mods;  // with lock modifiers, as grabbed on the server
    bool operator==(const GrabKey&) const = default;
  };

  X11HotkeyService(xcb_connection_t* conn, xcb_window_t root, int wake_fd);
  void read_modifier_map();
  uint16_t mask_of(uint8_t modifiers) const;
  std::vector<uint16_t> lock_variants() const;
  void ungrab(xcb_keycode_t code, uint16_t mods);
  struct Tried {
    std::vector<xcb_keycode_t> codes;
    uint16_t mods = 0;
    bool taken = false;
  };
  // Grabs every keycode and lock variant of `shortcut`; when another client holds any of them,
  // the grabs made are undone and `taken` is set. Caller holds mutex_.
  Result<Tried> try_grab(const Shortcut& shortcut);
  void regrab_after_mapping_change(const xcb_mapping_notify_event_t& event);
  std::vector<GrabKey> grabbed_keys() const;
  void wake();
  void run();
  void on_press(xcb_keycode_t code, uint16_t state);

  xcb_connection_t* conn_;
  xcb_window_t root_;
  int wake_fd_;
  xcb_key_symbols_t* syms_ = nullptr;
  uint16_t alt_mask_ = XCB_MOD_MASK_1;
  uint16_t super_mask_ = XCB_MOD_MASK_4;
  uint16_t num_lock_mask_ = 0;

  std::mutex mutex_;  // guards everything below and syms_
  std::vector<Grab> grabs_;
  Handler handler_;

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kelvo
