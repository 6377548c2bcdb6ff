#pragma once
// The one record of application state that commands, handlers and worker threads share.
// Each record-like field has its own lock; take one at a time, only to copy or replace.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/guarded.h"
#include "platform/image.h"
#include "platform/services.h"
#include "settings/settings.h"

namespace kelvo {

// The PNG of one area of the shot, encoded ahead of a copy (output/copy_ahead.h).
struct PreparedPng;

// The desktop's windows as the shot found them when it froze the screen.
struct ShotWindows {
  std::vector<Rect> frames;  // physical desktop pixels, topmost first
  std::string unavailable;   // why no window can be picked; empty when the list was read
  // The editor opens with "Window" chosen and the window under the pointer selected.
  bool select_under_pointer = false;
  std::optional<PointerPosition> pointer;  // where it was, read only for such a shot
};

struct CurrentShot {
  // Never changed once stored, only replaced: a page can be handed its picture without a
  // copy, and keeps it alive while the shot ends underneath.
  std::shared_ptr<const std::vector<ScreenPicture>> pictures;
  uint64_t id = 0;
  ShotWindows windows;
  // Goes with the shot: replaced by another area, dropped when the shot ends.
  std::shared_ptr<PreparedPng> prepared;
  // The app windows ("main", "about") the capture hid: they come back when the shot ends.
  std::vector<std::string> hidden_app_windows;
};

struct LastSelection {
  uint64_t index = 0;
  nlohmann::json selection;
};

struct RegisteredHotkeys {
  std::optional<Shortcut> shot;
  std::optional<Shortcut> full;
};

// What holds `busy`, for a request that finds it taken: it is told so, or, a full-screen save
// behind a running one, waits its turn. kOther is a save or its dialog, and the moment
// between taking `busy` and saying for what.
enum class BusyWith : int { kOther, kCapture, kFullSave, kFullSaveAndOneMore };

struct Shared {
  explicit Shared(Settings start) : settings(std::move(start)) {}

  Guarded<Settings> settings;
  Guarded<std::optional<LastSelection>> last_selection;
  Guarded<CurrentShot> current_shot;
  std::atomic<uint64_t> next_shot_id{1};
  Guarded<RegisteredHotkeys> hotkeys;
  std::atomic<bool> busy{false};
  std::atomic<BusyWith> busy_with{BusyWith::kOther};
  // How many shots were ended (capture/shot.h's end_shot): a capture sees whether the user
  // closed its editors while it was still storing the pictures they already showed.
  std::atomic<uint64_t> shots_ended{0};
  // A delayed capture counting down (capture/countdown.h): idle, counting or cancelled.
  std::atomic<int> countdown{0};
};

// What every command and handler reaches: the state and the platform services.
struct App {
  App(Settings start, Services s) : shared(std::move(start)), services(s) {}
  Shared shared;
  Services services;
  // The session's desktop, "gnome", "kde", "xfce" or "other" (platform/xdg/current_desktop.h):
  // the app page names where that desktop keeps the screenshot key.
  std::string desktop = "other";
};

}  // namespace kelvo
