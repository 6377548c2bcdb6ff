/*
 * Replaces the window system with a map from label to record. Calls that change an existing window
 * go through act(), which logs them in operations and then edits the record; the visible and
 * minimized queries go through with() and are not logged. An unknown label or a preset fail text
 * leaves records, events and log as they were. The overrides lock around the map, the events and
 * the log, but the public fields and window() are read without the lock, so tests should look once
 * no other thread is calling.
 */
#pragma once
// Windows as plain records, so tests can look at what the logic did to them.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window_shell.h"

namespace kelvo {

class FakeWindowShell : public WindowShell {
 public:
  // The flags are independent: show() leaves minimized as it was, so a minimized window needs
  // unminimize() as well.
  struct Window {
    bool visible = false;
    bool minimized = false;
    bool fullscreen = false;
    bool centered = false;
    Rect bounds;
    int focus_count = 0;
    std::shared_ptr<const ScreenPicture> frozen;  // until the page painted or the window hid
  };

  std::map<std::string, Window> windows;
  std::vector<std::pair<std::string, nlohmann::json>> events;
  std::vector<std::string> operations;  // "show main", "hide overlay-0", ... in call order
  std::optional<std::string> fail_create;  // error text for create_editor_window
  std::optional<std::string> fail_emit;    // error text for emit
  std::optional<std::string> fail_frozen;  // error text for show_frozen
  // Stays -1 until quit() is called, which tells "not asked to quit" from a status of 0.
  int quit_status = -1;

  std::vector<std::string> labels() override {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // Labels come out in the map's string order, not creation order: "overlay-10" precedes
    // "overlay-2".
    for (auto& [label, w] : windows) out.push_back(label);
    return out;
  }
  bool exists(const std::string& label) override {
    std::lock_guard lock(mutex_);
    return windows.contains(label);
  }
  Result<bool> is_visible(const std::string& label) override {
    return with(label, [](Window& w) { return w.visible; });
  }
  Result<bool> is_minimized(const std::string& label) override {
    return with(label, [](Window& w) { return w.minimized; });
  }
  Result<void> show(const std::string& label) override {
    return act("show", label, [](Window& w) { w.visible = true; });
  }
  Result<void> hide(const std::string& label) override {
    return act("hide", label, [](Window& w) {
      w.visible = false;
      w.frozen.reset();
    });
  }
  Result<void> unminimize(const std::string& label) override {
    return act("unminimize", label, [](Window& w) { w.minimized = false; });
  }
  Result<void> focus(const std::string& label) override {
    // Counts calls instead of keeping one focused window, so focusing another label leaves this
    // count alone.
    return act("focus", label, [](Window& w) { ++w.focus_count; });
  }
  Result<void> center(const std::string& label) override {
    return act("center", label, [](Window& w) { w.centered = true; });
  }
  Result<void> set_fullscreen(const std::string& label, bool on) override {
    return act(on ? "fullscreen" : "unfullscreen", label, [on](Window& w) { w.fullscreen = on; });
  }
  Result<void> set_bounds(const std::string& label, const Rect& r) override {
    return act("bounds", label, [r](Window& w) { w.bounds = r; });
  }
  Result<void> create_editor_window(std::size_t index) override {
    std::lock_guard lock(mutex_);
    if (fail_create) return fail(*fail_create);
    // The subscript alone inserts a hidden record. A label that exists keeps its state, though the
    // creation is logged again.
    windows["overlay-" + std::to_string(index)];
    operations.push_back("create overlay-" + std::to_string(index));
    return {};
  }
  Result<void> show_frozen(const std::string& label, std::shared_ptr<const ScreenPicture> picture) override {
    std::lock_guard lock(mutex_);
    // Checked before the label, so a preset error wins even for an unknown window.
    if (fail_frozen) return fail(*fail_frozen);
    // act() locks mutex_ a second time on this thread, which is why the mutex is recursive.
    return act("frozen", label, [&](Window& w) { w.frozen = std::move(picture); });
  }
  // Lent pixels are painted from a copy, as a real shell keeps what it paints.
  Result<void> show_frozen_view(const std::string& label, const PictureView& view) override {
    std::lock_guard lock(mutex_);
    if (fail_frozen) return fail(*fail_frozen);
    auto copy = std::make_shared<ScreenPicture>();
    // Reads four bytes per pixel with no gap between rows: a 2 by 3 view copies 24 bytes.
    copy->pixels.assign(view.rgba, view.rgba + std::size_t(view.width) * view.height * 4);
    copy->x = view.x, copy->y = view.y, copy->width = view.width, copy->height = view.height;
    return act("frozen", label, [&](Window& w) { w.frozen = std::move(copy); });
  }
  // There is no result to return, so an unknown label is silently ignored.
  void page_painted(const std::string& label) override {
    (void)act("painted", label, [](Window& w) { w.frozen.reset(); });
  }
  Result<void> emit(const std::string& event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    if (fail_emit) return fail(*fail_emit);
    events.emplace_back(event, payload);
    return {};
  }
  void editors_unused() override {
    std::lock_guard lock(mutex_);
    operations.push_back("editors unused");
  }
  void quit(int status) override { quit_status = status; }

  // Throws std::out_of_range for an unknown label. The reference survives later insertions, since
  // map elements do not move.
  Window& window(const std::string& label) { return windows.at(label); }

 private:
  template <class F>
  auto with(const std::string& label, F f) -> Result<decltype(f(std::declval<Window&>()))> {
    std::lock_guard lock(mutex_);
    auto it = windows.find(label);
    if (it == windows.end()) return fail("no window " + label);
    // Runs under the lock, so the answer is read while no override can change the record.
    return f(it->second);
  }
  template <class F>
  Result<void> act(const char* what, const std::string& label, F f) {
    std::lock_guard lock(mutex_);
    auto it = windows.find(label);
    if (it == windows.end()) return fail("no window " + label);
    operations.push_back(std::string(what) + " " + label);
    f(it->second);
    return {};
  }
  std::recursive_mutex mutex_;
};

}  // namespace kelvo
