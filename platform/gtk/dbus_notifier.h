#pragma once
// Desktop notifications through org.freedesktop.Notifications: an asynchronous D-Bus call
// with our own time-out, so a hung notification server never holds anyone up.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "platform/gtk/glib_holders.h"
#include "platform/services.h"

namespace kelvo::gtk {

class DbusNotifier : public Notifier {
 public:
  // Main thread; connects to the session bus in the background. "Open" and "Open folder"
  // go to `opener`.
  explicit DbusNotifier(Opener& opener);
  ~DbusNotifier() override;
  void notify(const Notification& note) override;

 private:
  void send(const Notification& note);
  void ask_capabilities();
  static void on_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                        GVariant* parameters, gpointer self);

  Opener& opener_;
  GObjectPtr<GDBusConnection> bus_;
  bool connecting_ = true;  // until the bus and the server's capabilities are known
  std::set<std::string> capabilities_;
  std::vector<Notification> waiting_;      // notes sent before then
  std::map<uint32_t, std::string> files_;  // shown notifications with actions: their picture
  guint subscription_ = 0;
};

}  // namespace kelvo::gtk
