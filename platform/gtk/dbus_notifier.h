#pragma once
// Desktop notifications through org.freedesktop.Notifications: an asynchronous D-Bus call
// with our own time-out, so a hung notification server never holds anyone up.
#include <string>
#include <vector>

#include <gio/gio.h>

#include "platform/gtk/glib_holders.h"
#include "platform/services.h"

namespace kelvo::gtk {

class DbusNotifier : public Notifier {
 public:
  DbusNotifier();  // main thread; connects to the session bus in the background
  void notify(const std::string& title, const std::string& body) override;

 private:
  struct Note {
    std::string title, body;
  };
  void send(const Note& note);
  static void on_bus(GObject*, GAsyncResult* result, gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  bool connecting_ = true;
  std::vector<Note> waiting_;  // notes sent before the bus connection arrived
};

}  // namespace kelvo::gtk
