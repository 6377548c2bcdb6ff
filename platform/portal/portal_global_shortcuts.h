#pragma once
// Global shortcuts through the desktop portal's GlobalShortcuts (KDE Plasma, GNOME 48 and
// later): Kelvo's two actions are offered as shortcuts with the keys the user chose as the
// preferred trigger; the desktop binds them (and may ask the user) and reports presses as
// Activated signals, which reach the handler on the service's listening thread.
//
// The desktop answers in its own time (a dialog, a slow portal, or never), so bind() and
// unbind_all() only record the change and return: a thread of the service's own carries the
// changes to the portal in the order they were made, several at once when they queue up, and
// tells the late-failure handler about each shortcut the desktop refused or left unanswered.
//
// Plasma 5.27 reads the shortcut list only from CreateSession, later versions from
// BindShortcuts: the list goes into both. Every change of the bound set starts a new session.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/portal/portal_bus.h"
#include "platform/services.h"

namespace kelvo {

class PortalGlobalShortcuts : public HotkeyService {
 public:
  // `limit`: how long the desktop may take to answer a request. `bus_address`: empty for the
  // session bus, else the address of another bus (tests).
  explicit PortalGlobalShortcuts(std::chrono::milliseconds limit = std::chrono::seconds(10),
                                 std::string bus_address = {});
  ~PortalGlobalShortcuts() override;

  // Whether the session's portal offers GlobalShortcuts at all.
  static bool available(const std::string& bus_address = {});

  void set_handler(Handler handler) override;
  void set_late_failure_handler(LateFailure handler) override;
  // Returns at once; fails only when the other action has this shortcut or the service ended.
  Result<void> bind(ShortcutAction action, const Shortcut& shortcut) override;
  void unbind_all() override;
  // Ends a request under way at once; no handler runs once this returns.
  void stop() override;

 private:
  struct Bound {
    std::optional<Shortcut> shot, full;
    std::optional<Shortcut>& of(ShortcutAction action) { return action == ShortcutAction::Shot ? shot : full; }
    bool operator==(const Bound&) const = default;
  };
  struct Change {
    bool unbind_all = false;
    ShortcutAction action = ShortcutAction::Shot;
    Shortcut shortcut;
  };

  void work();                                   // the portal thread
  void carry_out(std::deque<Change> changes);    // the portal thread
  Result<void> connect();                        // the portal thread
  Result<void> start_session(const Bound& set);  // the portal thread
  void close_session();                          // the portal thread
  void stop_listener();                          // the portal thread
  void on_activated(const std::string& session, const std::string& id);
  void tell_failure(ShortcutAction action, const Shortcut& shortcut, const std::string& reason);

  const std::chrono::milliseconds limit_;
  const std::string bus_address_;
  GCancellable* cancel_;  // ends a request under way when the service stops

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Change> changes_;  // made by bind() and unbind_all(), not yet carried out
  Bound wanted_;                // as the calls left it, for the check of a key used twice
  std::string session_;         // the session's object path, empty when there is none
  Handler handler_;
  LateFailure late_failure_;
  std::atomic<bool> stopped_{false};

  // The portal thread's own.
  std::thread worker_;
  BusPtr bus_;
  Bound live_;  // the set the session binds, when there is one
  std::thread listener_;
  GMainContext* listener_context_ = nullptr;
  GMainLoop* listener_loop_ = nullptr;
};

// The trigger text the shortcut portal takes: "CTRL+SHIFT+x", "LOGO+Print".
std::string portal_trigger(const Shortcut& shortcut);

}  // namespace kelvo
