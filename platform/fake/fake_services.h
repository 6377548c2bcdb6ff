#pragma once
// Test doubles that keep state: tests check what ended up where, not which calls happened.
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pins.h"
#include "platform/services.h"
#include "platform/tray.h"

namespace kelvo {

class FakeNotifier : public Notifier {
 public:
  using Shown = Notification;
  std::vector<Shown> shown;
  void notify(const Notification& note) override {
    std::lock_guard lock(mutex_);
    shown.push_back(note);
  }
  std::vector<std::string> bodies() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& s : shown) out.push_back(s.body);
    return out;
  }

 private:
  std::mutex mutex_;
};

class FakeOpener : public Opener {
 public:
  std::vector<std::string> opened;  // "uri <address>" or "folder <path>"
  std::optional<std::string> error;
  Result<void> open_uri(const std::string& uri) override { return record("uri " + uri); }
  Result<void> open_folder(const std::string& path) override { return record("folder " + path); }

 private:
  Result<void> record(std::string what) {
    if (error) return fail(*error);
    opened.push_back(std::move(what));
    return {};
  }
};

class FakeDialogs : public Dialogs {
 public:
  // What the next dialogs answer, in order; an empty queue answers "cancelled".
  std::deque<Result<std::optional<std::string>>> answers;
  struct SaveRequest {
    std::string filter_label, extension, folder, suggested_name;
  };
  std::vector<SaveRequest> save_requests;
  int folder_requests = 0;
  std::function<void()> while_open;  // runs while a dialog is "open"

  std::string folder_start;  // where the last folder picker opened
  Result<std::optional<std::string>> pick_folder(const std::string& start) override {
    ++folder_requests;
    folder_start = start;
    return next();
  }
  Result<std::optional<std::string>> save_file(const std::string& filter_label, const std::string& extension,
                                               const std::string& folder, const std::string& suggested_name) override {
    save_requests.push_back({filter_label, extension, folder, suggested_name});
    return next();
  }

 private:
  Result<std::optional<std::string>> next() {
    if (while_open) while_open();
    if (answers.empty()) return std::optional<std::string>{};
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
};

class FakeClipboard : public Clipboard {
 public:
  struct Image {
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
  };
  std::optional<Image> image;
  std::shared_ptr<const std::vector<uint8_t>> png;  // what write_png was given
  std::optional<std::string> error;
  Result<void> write_image(std::vector<uint8_t> rgba, uint32_t width, uint32_t height) override {
    if (error) return fail(*error);
    image = Image{std::move(rgba), width, height};
    return {};
  }
  Result<void> write_png(std::shared_ptr<const std::vector<uint8_t>> bytes) override {
    if (error) return fail(*error);
    png = std::move(bytes);
    return {};
  }
};

class FakeAutostart : public Autostart {
 public:
  bool enabled = false;
  std::optional<std::string> error;  // every call fails with it
  Result<void> enable() override { return set(true); }
  Result<void> disable() override { return set(false); }
  Result<bool> is_enabled() override {
    if (error) return fail(*error);
    return enabled;
  }

 private:
  Result<void> set(bool on) {
    if (error) return fail(*error);
    enabled = on;
    return {};
  }
};

// Keeps what is bound to which action. press() delivers a press on the calling thread;
// keep_pressing() delivers presses from a thread of its own, as the real service's thread
// would, until stop().
class FakeHotkeyService : public HotkeyService {
 public:
  std::map<ShortcutAction, Shortcut> bound;
  std::vector<Shortcut> held_by_others;  // binding one of these fails
  std::atomic<uint64_t> thread_presses{0};  // presses keep_pressing() delivered
  std::atomic<bool> stopped{false};
  // A desktop that keeps shortcuts in its own settings: what desktop_setup() says, and
  // write_to_desktop() marks them written (or fails with write_error).
  DesktopShortcutSetup setup;
  std::optional<std::string> write_error;

  ~FakeHotkeyService() override { stop(); }

  DesktopShortcutSetup desktop_setup() override { return setup; }
  Result<void> write_to_desktop() override {
    if (write_error) return fail(*write_error);
    setup.written = true;
    return {};
  }

  void set_handler(Handler h) override {
    std::lock_guard lock(mutex_);
    handler_ = std::move(h);
  }
  Result<void> bind(ShortcutAction action, const Shortcut& s) override {
    for (auto& o : held_by_others)
      if (o == s) return fail("held by another program");
    for (auto& [other, shortcut] : bound)
      if (shortcut == s) return fail("registered already");
    bound[action] = s;
    return {};
  }
  void unbind_all() override { bound.clear(); }
  bool held_elsewhere(const Shortcut& s) override {
    for (auto& o : held_by_others)
      if (o == s) return true;
    return false;
  }
  void set_late_failure_handler(LateFailure h) override { late_failure_ = std::move(h); }
  // The desktop fails the binding of `action` after bind() had accepted it.
  void fail_late(ShortcutAction action, const std::string& reason) {
    auto it = bound.find(action);
    if (it == bound.end()) return;
    const Shortcut shortcut = it->second;
    bound.erase(it);
    if (late_failure_) late_failure_(action, shortcut, reason);
  }
  void stop() override {
    stopped = true;
    if (presser_.joinable()) presser_.join();
    std::lock_guard lock(mutex_);
    handler_ = nullptr;
  }

  // The shortcuts bound now, in action order.
  std::vector<Shortcut> registered() const {
    std::vector<Shortcut> out;
    for (auto& [action, shortcut] : bound) out.push_back(shortcut);
    return out;
  }

  // Delivers a press of `s` on this thread, when it is bound.
  void press(const Shortcut& s) {
    for (auto& [action, shortcut] : bound)
      if (shortcut == s) {
        if (auto h = handler()) h(action);
        return;
      }
  }

  // Presses `action` again and again on a thread of its own until stop().
  void keep_pressing(ShortcutAction action) {
    presser_ = std::thread([this, action] {
      while (!stopped) {
        if (auto h = handler()) {
          h(action);
          ++thread_presses;
        }
        std::this_thread::yield();
      }
    });
  }

 private:
  Handler handler() {
    std::lock_guard lock(mutex_);
    return handler_;
  }
  std::mutex mutex_;
  Handler handler_;
  LateFailure late_failure_;
  std::thread presser_;
};

// Every monitor's picture at once, from a list a test fills.
class FakeScreenCapture : public ScreenCapture {
 public:
  std::vector<MonitorPicture> screens;
  std::optional<std::string> error;       // capture_all fails with it
  std::function<void()> while_capturing;  // runs as the monitors are captured

  // A monitor of w×h at (x, y) filled with one RGBA colour.
  static MonitorPicture solid(int32_t x, int32_t y, uint32_t w, uint32_t h, std::array<uint8_t, 4> rgba,
                              float scale = 1.0f) {
    ScreenPicture p;
    p.x = x;
    p.y = y;
    p.width = w;
    p.height = h;
    p.pixels.resize(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < p.pixels.size(); i += 4)
      for (int c = 0; c < 4; ++c) p.pixels[i + c] = rgba[c];
    return MonitorPicture{std::move(p), scale, ""};
  }

  Result<std::vector<MonitorPicture>> capture_all() override {
    ++all_captures;
    if (while_capturing) while_capturing();
    if (error) return fail(*error);
    return screens;
  }

  // A desktop that captures the monitor the user is on by itself: that monitor's picture.
  std::optional<MonitorPicture> current;
  std::atomic<int> all_captures{0};
  Result<std::optional<MonitorPicture>> capture_current() override {
    if (error) return fail(*error);
    return current;
  }

  // A capture that keeps memory of its own and lends a monitor's pixels from it (X11's).
  bool lends = false;
  std::atomic<int> lent_captures{0};
  std::vector<uint8_t> kept;  // what was lent last, room included
  std::function<void()> after_lending;  // runs once the lent pixels were used
  bool can_capture_in_place() override { return lends; }
  Result<bool> capture_in_place(const std::optional<Rect>& only, std::size_t room,
                                const std::function<void(Lent&)>& use) override {
    if (!lends) return false;
    if (error) return fail(*error);
    bool lent_any = false;
    for (const MonitorPicture& m : screens) {
      const ScreenPicture& p = m.picture;
      if (only && Rect{p.x, p.y, p.width, p.height} != *only) continue;
      ++lent_captures;
      lent_any = true;
      kept = p.pixels;
      kept.resize(p.pixels.size() + room, 0xee);  // the room holds anything
      Lent lent{kept, p.x, p.y, p.width, p.height, m.scale};
      use(lent);
      if (after_lending) after_lending();
    }
    return lent_any;
  }
};

// The monitors are those the capture fake shows, unless a test lists others; the monitor the
// user is on is the first one under the pointer, else the first one, as on X11, unless a test
// names it (as a desktop that knows it without the pointer would).
class FakeScreenshotPermission : public ScreenshotPermission {
 public:
  State now = State::NotAsked;
  bool user_allows = true;             // what the user answers when asked
  std::optional<std::string> ask_error;
  std::atomic<int> asks{0};

  Result<State> state() override { return now; }
  Result<bool> ask() override {
    ++asks;
    if (ask_error) return fail(*ask_error);
    now = user_allows ? State::Granted : State::Refused;
    return user_allows;
  }
};

class FakeDisplay : public Display {
 public:
  explicit FakeDisplay(FakeScreenCapture* screens = nullptr) : screens_(screens) {}

  std::optional<std::vector<MonitorInfo>> monitor_list;  // instead of the capture fake's
  std::optional<std::string> monitors_error;
  std::optional<PointerPosition> pointer_at = PointerPosition{0, 0};  // nothing: unknown
  std::atomic<int> pointer_reads{0};  // each read is a round trip to the display server
  std::optional<MonitorInfo> current;

  Result<std::vector<MonitorInfo>> monitors() override {
    if (monitors_error) return fail(*monitors_error);
    if (monitor_list) return *monitor_list;
    std::vector<MonitorInfo> out;
    if (screens_)
      for (auto& m : screens_->screens)
        out.push_back({{m.picture.x, m.picture.y, m.picture.width, m.picture.height}, m.scale, m.name});
    return out;
  }
  Result<PointerPosition> pointer() override {
    ++pointer_reads;
    if (!pointer_at) return fail("no pointer");
    return *pointer_at;
  }
  Result<MonitorInfo> current_monitor() override {
    if (current) return *current;
    auto list = monitors();
    if (!list) return fail(list.error());
    if (list->empty()) return fail("No monitor found.");
    if (pointer_at)
      for (auto& m : *list) {
        const Rect& a = m.area;
        if (pointer_at->x >= a.x && pointer_at->y >= a.y && pointer_at->x < double(a.x) + a.width &&
            pointer_at->y < double(a.y) + a.height)
          return m;
      }
    return list->front();
  }

 private:
  FakeScreenCapture* screens_;
};

class FakeKnownFolders : public KnownFolders {
 public:
  std::optional<std::string> config, pictures, temp;
  std::optional<std::string> config_dir() override { return config; }
  std::optional<std::string> pictures_dir() override { return pictures; }
  std::optional<std::string> temp_dir() override { return temp; }
};

// A fixed clock; local time is taken as UTC so names are the same on every machine.
class FakeClock : public Clock {
 public:
  std::chrono::system_clock::time_point time = std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} +
                                               std::chrono::hours{9} + std::chrono::minutes{5} +
                                               std::chrono::seconds{7};
  std::chrono::system_clock::time_point now() override { return time; }
  std::string format_local(std::chrono::system_clock::time_point t, const std::string& pattern) override {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[128];
    std::size_t n = std::strftime(buf, sizeof buf, pattern.c_str(), &tm);
    return std::string(buf, n);
  }
};

// Remembers what the countdown showed; press_escape() acts as the key would.
class FakeCountdownDisplay : public CountdownDisplay {
 public:
  std::vector<uint32_t> shown;  // every number shown, in order
  bool visible = false;
  std::function<void()> on_escape;

  void show(uint32_t seconds, std::function<void()> escape) override {
    std::lock_guard lock(mutex_);
    shown.push_back(seconds);
    visible = true;
    on_escape = std::move(escape);
  }
  void hide() override {
    std::lock_guard lock(mutex_);
    visible = false;
    on_escape = nullptr;
  }
  void press_escape() {
    std::function<void()> escape;
    {
      std::lock_guard lock(mutex_);
      escape = on_escape;
    }
    if (escape) escape();
  }

 private:
  std::mutex mutex_;
};

// Keeps which menu entries were turned on or off; says the icon is shown as `shown` says.
class FakeTray : public Tray {
 public:
  std::map<std::string, bool> enabled;
  std::optional<bool> shown;
  void set_enabled(const std::string& id, bool on) override {
    std::lock_guard lock(mutex_);
    enabled[id] = on;
  }
  std::optional<bool> icon_shown() const override { return shown; }

 private:
  std::mutex mutex_;
};

// Runs background tasks inline unless hold_tasks is set (then run_tasks() runs them);
// keeps spawned threads' work until run_spawned(), unless spawn_inline is set.
// Sleeps are recorded, not slept.
class FakeThreads : public Threads {
 public:
  bool spawn_inline = true;
  bool hold_tasks = false;
  std::vector<std::function<void()>> spawned;
  std::vector<std::function<void()>> tasks;
  std::vector<uint64_t> sleeps;
  std::function<void()> while_sleeping;  // runs in every sleep, as other threads would meanwhile

  void spawn(std::function<void()> work) override {
    if (spawn_inline)
      work();
    else
      spawned.push_back(std::move(work));
  }
  std::size_t low_priority_spawns = 0;
  void spawn_low_priority(std::function<void()> work) override {
    ++low_priority_spawns;
    spawn(std::move(work));
  }
  void run_task(std::function<void()> work) override {
    if (hold_tasks)
      tasks.push_back(std::move(work));
    else
      work();
  }
  void run_tasks() {
    auto work = std::move(tasks);
    tasks.clear();
    for (auto& w : work) w();
  }
  void sleep_ms(uint64_t ms) override {
    sleeps.push_back(ms);
    if (while_sleeping) while_sleeping();
  }
  void run_spawned() {
    auto work = std::move(spawned);
    spawned.clear();
    for (auto& w : work) w();
  }
  bool stopped = false;
  bool stop(std::chrono::milliseconds) override {
    stopped = true;
    return true;
  }
};

// Keeps every pin opened, in order, and the menu's actions, so a test can "click" them.
class FakePinBoard : public PinBoard {
 public:
  std::vector<PinPicture> pins;
  PinActions actions;
  std::optional<std::string> error;  // open() fails with it
  void set_actions(PinActions a) override { actions = std::move(a); }
  Result<void> open(PinPicture picture) override {
    if (error) return fail(*error);
    pins.push_back(std::move(picture));
    return {};
  }
};

}  // namespace kelvo
