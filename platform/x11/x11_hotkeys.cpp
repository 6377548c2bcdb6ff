#include "platform/x11/x11_hotkeys.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/crash_log.h"
#include "base/translate.h"

namespace kelvo {
namespace {

// X keysyms (keysymdef.h) for the key names the shortcut parser knows.
std::optional<xcb_keysym_t> keysym_of(const std::string& key) {
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return xcb_keysym_t(key[0] - 'A' + 'a');
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return xcb_keysym_t(key[0]);
  if (key.size() >= 2 && key[0] == 'F') {
    int n = std::atoi(key.c_str() + 1);
    if (n >= 1 && n <= 24 && key == "F" + std::to_string(n)) return xcb_keysym_t(0xffbe + n - 1);
  }
  static const std::pair<const char*, xcb_keysym_t> kNamed[] = {
      {"PrintScreen", 0xff61}, {"Space", 0x0020},     {"Insert", 0xff63}, {"Home", 0xff50},
      {"End", 0xff57},         {"PageUp", 0xff55},    {"PageDown", 0xff56}, {"Delete", 0xffff},
      {"Pause", 0xff13},       {"ScrollLock", 0xff14}, {"Tab", 0xff09},    {"Enter", 0xff0d},
      {"Escape", 0xff1b},      {"Backspace", 0xff08}, {"Up", 0xff52},     {"Down", 0xff54},
      {"Left", 0xff51},        {"Right", 0xff53},
  };
  for (auto& [name, sym] : kNamed)
    if (key == name) return sym;
  return std::nullopt;
}

constexpr xcb_keysym_t kAltL = 0xffe9, kAltR = 0xffea, kMetaL = 0xffe7, kSuperL = 0xffeb, kSuperR = 0xffec,
                       kNumLock = 0xff7f;
constexpr uint16_t kLockMask = XCB_MOD_MASK_LOCK;

std::vector<xcb_keycode_t> keycodes_of(xcb_key_symbols_t* syms, xcb_keysym_t sym) {
  std::vector<xcb_keycode_t> out;
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, sym);
  if (!codes) return out;
  for (xcb_keycode_t* c = codes; *c != XCB_NO_SYMBOL; ++c)
    if (std::find(out.begin(), out.end(), *c) == out.end()) out.push_back(*c);
  std::free(codes);
  return out;
}

}  // namespace

Result<std::unique_ptr<X11HotkeyService>> X11HotkeyService::connect(const char* display) {
  int screen_number = 0;
  xcb_connection_t* conn = xcb_connect(display, &screen_number);
  if (xcb_connection_has_error(conn)) {
    xcb_disconnect(conn);
    return fail(_("Cannot connect to the X display for global shortcuts."));
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(conn);
    return fail(_("The X display has no screen for global shortcuts."));
  }
  int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) {
    xcb_disconnect(conn);
    return fail(_("Cannot start the global-shortcut thread."));
  }
  std::unique_ptr<X11HotkeyService> service(new X11HotkeyService(conn, it.data->root, wake_fd));
  service->thread_ = std::thread([s = service.get()] {
    CrashStack crash_stack;  // a stack overflow here is recorded too
    s->run();
  });
  return service;
}

X11HotkeyService::X11HotkeyService(xcb_connection_t* conn, xcb_window_t root, int wake_fd)
    : conn_(conn), root_(root), wake_fd_(wake_fd), syms_(xcb_key_symbols_alloc(conn)) {
  read_modifier_map();
}

X11HotkeyService::~X11HotkeyService() {
  stop();
  xcb_key_symbols_free(syms_);
  xcb_disconnect(conn_);  // the server drops our grabs with the connection
  close(wake_fd_);
}

// Which of Mod1..Mod5 carry Alt, Super and NumLock on this server; the usual masks are kept
// for a modifier the map does not mention.
void X11HotkeyService::read_modifier_map() {
  auto* reply = xcb_get_modifier_mapping_reply(conn_, xcb_get_modifier_mapping(conn_), nullptr);
  if (!reply) return;
  const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
  int per = reply->keycodes_per_modifier;
  auto mask_for = [&](std::initializer_list<xcb_keysym_t> syms) -> std::optional<uint16_t> {
    for (xcb_keysym_t sym : syms)
      for (xcb_keycode_t code : keycodes_of(syms_, sym))
        for (int mod = 3; mod < 8; ++mod)  // Mod1..Mod5
          for (int k = 0; k < per; ++k)
            if (map[mod * per + k] == code) return uint16_t(1u << mod);
    return std::nullopt;
  };
  alt_mask_ = mask_for({kAltL, kAltR, kMetaL}).value_or(XCB_MOD_MASK_1);
  super_mask_ = mask_for({kSuperL, kSuperR}).value_or(XCB_MOD_MASK_4);
  num_lock_mask_ = mask_for({kNumLock}).value_or(0);
  std::free(reply);
}

uint16_t X11HotkeyService::mask_of(uint8_t modifiers) const {
  uint16_t mask = 0;
  if (modifiers & kCtrl) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers & kAlt) mask |= alt_mask_;
  if (modifiers & kShift) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers & kSuper) mask |= super_mask_;
  return mask;
}

// The shortcut must fire whether or not NumLock or CapsLock is on.
std::vector<uint16_t> X11HotkeyService::lock_variants() const {
  std::vector<uint16_t> v{0, kLockMask};
  if (num_lock_mask_) {
    v.push_back(num_lock_mask_);
    v.push_back(num_lock_mask_ | kLockMask);
  }
  return v;
}

void X11HotkeyService::set_handler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

// Joining from the event thread itself (a handler that ends the program) would never return.
void X11HotkeyService::stop() {
  stop_ = true;
  wake();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  std::lock_guard lock(mutex_);
  handler_ = nullptr;
}

Result<X11HotkeyService::Tried> X11HotkeyService::try_grab(const Shortcut& shortcut) {
  auto sym = keysym_of(shortcut.key);
  if (!sym) return fail(fill(_("Unknown key {key}."), {{"key", shortcut.key}}));
  Tried tried{keycodes_of(syms_, *sym), mask_of(shortcut.modifiers)};
  if (tried.codes.empty()) return fail(fill(_("No key gives {key} on this keyboard."), {{"key", shortcut.key}}));

  struct Pending {
    xcb_keycode_t code;
    uint16_t mods;
    xcb_void_cookie_t cookie;
  };
  std::vector<Pending> pending;
  for (xcb_keycode_t code : tried.codes)
    for (uint16_t variant : lock_variants())
      pending.push_back({code, uint16_t(tried.mods | variant),
                         xcb_grab_key_checked(conn_, 1, root_, tried.mods | variant, code, XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC)});
  // Every reply is collected (so no error lingers), then a partial grab is undone as a whole.
  std::vector<Pending> made;
  for (auto& p : pending) {
    if (xcb_generic_error_t* error = xcb_request_check(conn_, p.cookie)) {
      tried.taken = true;
      std::free(error);
    } else {
      made.push_back(p);
    }
  }
  if (tried.taken) {
    for (auto& p : made) xcb_ungrab_key(conn_, p.code, root_, p.mods);
    xcb_flush(conn_);
  }
  return tried;
}

Result<void> X11HotkeyService::bind(ShortcutAction action, const Shortcut& shortcut) {
  std::lock_guard lock(mutex_);
  for (auto& g : grabs_)
    if (g.shortcut == shortcut) return fail(_("This shortcut is registered already."));
  auto tried = try_grab(shortcut);
  if (!tried) return fail(tried.error());
  wake();
  if (tried->taken) return fail(_("Another program holds this shortcut."));
  for (xcb_keycode_t code : tried->codes) grabs_.push_back({code, tried->mods, shortcut, action});
  return {};
}

bool X11HotkeyService::held_elsewhere(const Shortcut& shortcut) {
  std::lock_guard lock(mutex_);
  for (auto& g : grabs_)
    if (g.shortcut == shortcut) return false;  // ours
  auto tried = try_grab(shortcut);
  if (tried && !tried->taken) {
    for (xcb_keycode_t code : tried->codes) ungrab(code, tried->mods);
    xcb_flush(conn_);
  }
  wake();
  return tried && tried->taken;
}

void X11HotkeyService::ungrab(xcb_keycode_t code, uint16_t mods) {
  for (uint16_t variant : lock_variants()) xcb_ungrab_key(conn_, code, root_, mods | variant);
}

// A new keyboard map (a layout chosen after we started, say) can move a key to other keycodes
// or Alt and Super to other modifiers: the registered shortcuts follow the new map. The X
// server also sends a new map to every client when key events start coming from another
// device (the first synthetic key after start-up does it), usually with nothing changed.
// Releasing a grab before taking it again would let a press that arrives in between go to
// the focused window instead, so the new grabs are made first, only the grabs the new map
// no longer needs are released, and grabs that stay are never touched. A grab that another
// client took meanwhile fails quietly, like any lost key.
void X11HotkeyService::regrab_after_mapping_change(const xcb_mapping_notify_event_t& event) {
  if (event.request != XCB_MAPPING_KEYBOARD && event.request != XCB_MAPPING_MODIFIER) return;
  std::lock_guard lock(mutex_);
  std::vector<GrabKey> before = grabbed_keys();
  // Reading the new map takes round trips to the server; the old grabs hold meanwhile.
  xcb_refresh_keyboard_mapping(syms_, const_cast<xcb_mapping_notify_event_t*>(&event));
  read_modifier_map();
  std::vector<std::pair<Shortcut, ShortcutAction>> bound;
  for (auto& g : grabs_)
    if (std::find_if(bound.begin(), bound.end(), [&](auto& b) { return b.first == g.shortcut; }) == bound.end())
      bound.emplace_back(g.shortcut, g.action);
  grabs_.clear();
  for (auto& [shortcut, action] : bound) {
    uint16_t mods = mask_of(shortcut.modifiers);
    for (xcb_keycode_t code : keycodes_of(syms_, *keysym_of(shortcut.key)))
      grabs_.push_back({code, mods, shortcut, action});
  }
  std::vector<GrabKey> after = grabbed_keys();
  auto held = [](const std::vector<GrabKey>& keys, const GrabKey& k) {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
  };
  for (auto& k : after)
    if (!held(before, k)) xcb_grab_key(conn_, 1, root_, k.mods, k.code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  for (auto& k : before)
    if (!held(after, k)) xcb_ungrab_key(conn_, k.code, root_, k.mods);
  xcb_flush(conn_);
}

// Every (keycode, modifiers) pair grabbed on the server for `grabs_`, lock variants included.
std::vector<X11HotkeyService::GrabKey> X11HotkeyService::grabbed_keys() const {
  std::vector<GrabKey> keys;
  for (auto& g : grabs_)
    for (uint16_t variant : lock_variants()) {
      GrabKey k{g.code, uint16_t(g.mods | variant)};
      if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    }
  return keys;
}

void X11HotkeyService::unbind_all() {
  std::lock_guard lock(mutex_);
  for (auto& g : grabs_) ungrab(g.code, g.mods);
  grabs_.clear();
  xcb_flush(conn_);
  wake();
}

// Requests made on other threads may have read our events off the socket already; a wake-up
// makes the event thread look at the queue again.
void X11HotkeyService::wake() {
  uint64_t one = 1;
  ssize_t n = write(wake_fd_, &one, sizeof one);
  (void)n;
}

void X11HotkeyService::on_press(xcb_keycode_t code, uint16_t state) {
  Handler handler;
  std::optional<ShortcutAction> hit;
  {
    std::lock_guard lock(mutex_);
    uint16_t relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | alt_mask_ | super_mask_;
    for (auto& g : grabs_)
      if (g.code == code && g.mods == (state & relevant)) hit = g.action;
    handler = handler_;
  }
  if (hit && handler) handler(*hit);
}

void X11HotkeyService::run() {
  int fd = xcb_get_file_descriptor(conn_);
  xcb_generic_event_t* next = nullptr;  // an event read ahead while looking for key repeat
  while (!stop_) {
    if (!next) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents & POLLIN) {
        uint64_t count;
        ssize_t n = read(wake_fd_, &count, sizeof count);
        (void)n;
      }
      if (stop_) break;
    }
    while (xcb_generic_event_t* event = next ? next : xcb_poll_for_event(conn_)) {
      next = nullptr;
      uint8_t type = event->response_type & 0x7f;
      if (type == XCB_KEY_PRESS) {
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        on_press(key->detail, key->state);
      } else if (type == XCB_KEY_RELEASE) {
        auto* key = reinterpret_cast<xcb_key_release_event_t*>(event);
        // Auto-repeat shows as a release followed at once by a press with the same time:
        // a held shortcut counts as one press, so that press is dropped.
        next = xcb_poll_for_event(conn_);
        auto* again = reinterpret_cast<xcb_key_press_event_t*>(next);
        if (next && (next->response_type & 0x7f) == XCB_KEY_PRESS && again->detail == key->detail &&
            again->time == key->time) {
          std::free(next);
          next = nullptr;
        }
      } else if (type == XCB_MAPPING_NOTIFY) {
        regrab_after_mapping_change(*reinterpret_cast<xcb_mapping_notify_event_t*>(event));
      }
      std::free(event);
    }
    if (xcb_connection_has_error(conn_)) break;
  }
  std::free(next);
}

}  // namespace kelvo
