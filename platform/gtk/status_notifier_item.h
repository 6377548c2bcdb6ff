#pragma once
// The tray icon as a StatusNotifierItem on the session bus, with its menu exported over
// dbusmenu. Registers with the StatusNotifierWatcher whenever one appears (again).
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/tray.h"

namespace kelvo {

class StatusNotifierItem {
 public:
  // `on_host` is told whether a watcher is present, now and whenever that changes.
  StatusNotifierItem(GDBusConnection* bus, GdkPixbuf* icon, TraySpec spec, std::function<void(bool)> on_host);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Turns a menu entry on or off. Main thread only.
  void set_enabled(const std::string& id, bool enabled);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvo
