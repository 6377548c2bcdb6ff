#pragma once
// Global shortcuts through the desktop portal's GlobalShortcuts (KDE Plasma, GNOME 48 and
// later): Kelvo's two actions are offered as shortcuts with the keys the user chose as the
// preferred trigger; the desktop binds them (and may ask the user) and reports presses as
// Activated signals, which reach the handler on the service's own thread.
//
// Plasma 5.27 reads the shortcut list only from CreateSession, later versions from
// BindShortcuts: the list goes into both. Every change of the bound set starts a new session.
#include <atomic>
#include <chrono>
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
  Result<void> bind(ShortcutAction action, const Shortcut& shortcut) override;
  void unbind_all() override;
  void stop() override;

 private:
  Result<void> connect();
  Result<void> start_session();  // with the shortcuts bound now; the caller holds mutex_
  void close_session();          // the caller holds mutex_
  void listen();                 // the service's thread
  void on_activated(const std::string& session, const std::string& id);

  std::chrono::milliseconds limit_;
  std::string bus_address_;
  std::mutex mutex_;
  BusPtr bus_;
  std::string session_;  // the session's object path, empty when there is none
  std::optional<Shortcut> shot_, full_;
  Handler handler_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::atomic<bool> stopped_{false};
};

// The trigger text the shortcut portal takes: "CTRL+SHIFT+x", "LOGO+Print".
std::string portal_trigger(const Shortcut& shortcut);

}  // namespace kelvo
