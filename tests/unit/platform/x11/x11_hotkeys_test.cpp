// The X11 shortcut service against a real X server: a private Xvfb per test, a second
// client that plays "another program", and key presses sent through XTEST by xdotool.
#include "platform/x11/x11_hotkeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/xvfb_server.h"

namespace kelvo {
namespace {

// Another X client that grabs keys on the root window, as another program would.
class OtherClient {
 public:
  explicit OtherClient(const std::string& display) : conn_(xcb_connect(display.c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    syms_ = xcb_key_symbols_alloc(conn_);
  }
  ~OtherClient() {
    xcb_key_symbols_free(syms_);
    xcb_disconnect(conn_);
  }
  xcb_keycode_t keycode(xcb_keysym_t sym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms_, sym);
    xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    return code;
  }
  // Sends the keyboard map of `code` back unchanged: every client gets a MappingNotify, as
  // when the server switches to the keymap of another input device.
  void resend_mapping(xcb_keycode_t code) {
    auto* reply = xcb_get_keyboard_mapping_reply(conn_, xcb_get_keyboard_mapping(conn_, code, 1), nullptr);
    if (!reply) return;
    auto cookie = xcb_change_keyboard_mapping_checked(conn_, 1, code, reply->keysyms_per_keycode,
                                                      xcb_get_keyboard_mapping_keysyms(reply));
    std::free(xcb_request_check(conn_, cookie));
    std::free(reply);
  }
  // True when the grab of the key giving `sym` with exactly `mods` succeeded.
  bool grab(xcb_keysym_t sym, uint16_t mods) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms_, sym);
    bool ok = true;
    for (xcb_keycode_t* c = codes; c && *c != XCB_NO_SYMBOL; ++c) {
      auto cookie = xcb_grab_key_checked(conn_, 1, root_, mods, *c, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* e = xcb_request_check(conn_, cookie)) {
        ok = false;
        std::free(e);
      }
    }
    std::free(codes);
    return ok;
  }

 private:
  xcb_connection_t* conn_;
  xcb_window_t root_;
  xcb_key_symbols_t* syms_;
};

constexpr xcb_keysym_t kX = 'x';
constexpr uint16_t kAltShiftMask = XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT;  // Xvfb's map: Alt is Mod1
const Shortcut kAltShiftX{kAlt | kShift, "X"};

class X11Hotkeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto server = testing_support::XvfbServer::start("320x240x24")) xvfb_.emplace(std::move(*server));
    if (!xvfb_) GTEST_SKIP() << "Xvfb is not available";
    auto service = X11HotkeyService::connect(xvfb_->display().c_str());
    ASSERT_TRUE(service) << service.error();
    service_ = std::move(*service);
    service_->set_handler([this](ShortcutAction action) {
      std::lock_guard lock(mutex_);
      events_.push_back(action == ShortcutAction::Shot ? "shot" : "full");
      changed_.notify_all();
    });
  }

  void xdotool(const std::string& args) {
    std::string cmd = "DISPLAY=" + xvfb_->display() + " xdotool " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  // The events seen once `count` have arrived, or after `patience`.
  std::vector<std::string> wait_for(std::size_t count, std::chrono::milliseconds patience = std::chrono::seconds(1)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, patience, [&] { return events_.size() >= count; });
    return events_;
  }

  std::optional<testing_support::XvfbServer> xvfb_;
  std::unique_ptr<X11HotkeyService> service_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

TEST_F(X11Hotkeys, PressesReachTheHandlerByActionWhateverTheLockKeys) {
  ASSERT_TRUE(service_->bind(ShortcutAction::Shot, kAltShiftX));
  ASSERT_TRUE(service_->bind(ShortcutAction::Full, {kShift, "PrintScreen"}));
  xdotool("key alt+shift+x");
  EXPECT_EQ(wait_for(1), (std::vector<std::string>{"shot"}));

  xdotool("key Num_Lock key Caps_Lock key alt+shift+x key shift+Print key Caps_Lock key Num_Lock");
  EXPECT_EQ(wait_for(3), (std::vector<std::string>{"shot", "shot", "full"}));

  xdotool("key alt+x key shift+x key x");  // other modifier sets are not this shortcut
  EXPECT_EQ(wait_for(4).size(), 3u);
}

TEST_F(X11Hotkeys, AfterStopNoPressReachesTheHandler) {
  ASSERT_TRUE(service_->bind(ShortcutAction::Shot, kAltShiftX));
  xdotool("key alt+shift+x");
  ASSERT_EQ(wait_for(1).size(), 1u);
  service_->stop();
  service_->stop();  // a second stop does nothing
  xdotool("key alt+shift+x");
  EXPECT_EQ(wait_for(2, std::chrono::milliseconds(300)).size(), 1u);
}

TEST_F(X11Hotkeys, AKeyHeldByAnotherClientFailsAndLeavesNoPartialGrab) {
  OtherClient other(xvfb_->display());
  ASSERT_TRUE(other.grab(kX, kAltShiftMask));  // only the plain variant, not the lock ones
  EXPECT_FALSE(service_->bind(ShortcutAction::Shot, kAltShiftX));

  // Our grabs of the CapsLock variant were undone, so another client can take it.
  OtherClient third(xvfb_->display());
  EXPECT_TRUE(third.grab(kX, kAltShiftMask | XCB_MOD_MASK_LOCK));

  // Other shortcuts still bind.
  EXPECT_TRUE(service_->bind(ShortcutAction::Full, {kShift, "PrintScreen"}));
}

TEST_F(X11Hotkeys, AskingWhetherAnotherClientHoldsAKeyLeavesNoGrab) {
  EXPECT_FALSE(service_->held_elsewhere(kAltShiftX));
  OtherClient other(xvfb_->display());
  ASSERT_TRUE(other.grab(kX, kAltShiftMask));  // the question kept nothing: it is free for others
  EXPECT_TRUE(service_->held_elsewhere(kAltShiftX));

  // A shortcut of our own is not another client's.
  ASSERT_TRUE(service_->bind(ShortcutAction::Full, {kShift, "PrintScreen"}));
  EXPECT_FALSE(service_->held_elsewhere({kShift, "PrintScreen"}));
}

TEST_F(X11Hotkeys, UnbindAllReleasesTheKeys) {
  ASSERT_TRUE(service_->bind(ShortcutAction::Shot, kAltShiftX));
  ASSERT_TRUE(service_->bind(ShortcutAction::Full, {kCtrl | kSuper, "F5"}));
  EXPECT_FALSE(service_->bind(ShortcutAction::Full, kAltShiftX));  // once per program
  service_->unbind_all();

  OtherClient other(xvfb_->display());
  EXPECT_TRUE(other.grab(kX, kAltShiftMask));
  xdotool("key ctrl+super+F5");
  EXPECT_TRUE(wait_for(1).empty());
}

TEST_F(X11Hotkeys, FollowsAKeyToItsNewKeycodeWhenTheKeyboardMapChanges) {
  ASSERT_TRUE(service_->bind(ShortcutAction::Full, {kCtrl, "X"}));
  // Swap the keys that give x and a, as a layout chosen after start-up may.
  xdotool("key ctrl+x");
  ASSERT_EQ(wait_for(1).size(), 1u);
  OtherClient probe(xvfb_->display());
  std::string swap = "DISPLAY=" + xvfb_->display() + " xmodmap -e 'keycode " + std::to_string(probe.keycode('x')) +
                     " = a A' -e 'keycode " + std::to_string(probe.keycode('a')) + " = x X'";
  ASSERT_EQ(std::system(swap.c_str()), 0) << swap;
  // The new map reaches the service's thread a moment later; press until it has regrabbed.
  for (int i = 0; i < 20 && wait_for(2).size() < 2; ++i) xdotool("key ctrl+x");
  EXPECT_EQ(wait_for(2), (std::vector<std::string>{"full", "full"}));
  xdotool("key ctrl+a");  // now on the old keycode of x, which is no longer grabbed
  EXPECT_EQ(wait_for(3).size(), 2u);
}

TEST_F(X11Hotkeys, NoPressIsLostWhileTheKeyboardMapArrivesAgain) {
  // The first synthetic key after start-up makes the server send every client its keymap
  // again; here another client does it without pause while the shortcut is pressed.
  ASSERT_TRUE(service_->bind(ShortcutAction::Shot, {kCtrl, "X"}));
  std::atomic<bool> stop{false};
  std::thread resender([&] {
    OtherClient other(xvfb_->display());
    xcb_keycode_t spare = other.keycode(0xffc9);  // F12, a key the test never presses
    while (!stop) {
      other.resend_mapping(spare);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  constexpr int kPresses = 40;
  std::string keys = "key --delay 15";
  for (int i = 0; i < kPresses; ++i) keys += " ctrl+x";
  xdotool(keys);
  stop = true;
  resender.join();
  auto events = wait_for(kPresses, std::chrono::seconds(5));
  EXPECT_EQ(std::count(events.begin(), events.end(), "shot"), kPresses);
}

}  // namespace
}  // namespace kelvo
