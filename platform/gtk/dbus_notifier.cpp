#include "platform/gtk/dbus_notifier.h"

#include <memory>

#include "base/translate.h"
#include "base/utf8_text.h"
#include "platform/gtk/main_thread.h"

namespace kelvo::gtk {
namespace {
constexpr int kCallTimeoutMs = 3000;
constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kIcon = "com.maelwick.kelvo";  // installed in the hicolor theme

std::string folder_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

DbusNotifier::DbusNotifier(Opener& opener) : opener_(opener) { g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, this); }

DbusNotifier::~DbusNotifier() {
  if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void DbusNotifier::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* self = static_cast<DbusNotifier*>(data);
  self->bus_.reset(g_bus_get_finish(result, nullptr));
  if (!self->bus_) {
    self->connecting_ = false;
    self->waiting_.clear();
    return;
  }
  self->subscription_ = g_dbus_connection_signal_subscribe(self->bus_.get(), nullptr, kName, nullptr, kPath,
                                                            nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal, self, nullptr);
  self->ask_capabilities();
}

// Images and actions are offered only where the server says it shows them.
void DbusNotifier::ask_capabilities() {
  g_dbus_connection_call(bus_.get(), kName, kPath, kName, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                         [](GObject* source, GAsyncResult* result, gpointer data) {
                           auto* self = static_cast<DbusNotifier*>(data);
                           GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                           if (reply) {
                             GVariantIter* names = nullptr;
                             const gchar* name = nullptr;
                             g_variant_get(reply, "(as)", &names);
                             while (g_variant_iter_next(names, "&s", &name)) self->capabilities_.insert(name);
                             g_variant_iter_free(names);
                             g_variant_unref(reply);
                           }
                           self->connecting_ = false;
                           for (auto& note : self->waiting_) self->send(note);
                           self->waiting_.clear();
                         },
                         this);
}

void DbusNotifier::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                             GVariant* parameters, gpointer data) {
  auto* self = static_cast<DbusNotifier*>(data);
  guint32 id = 0;
  if (g_strcmp0(signal, "NotificationClosed") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    self->files_.erase(id);
    return;
  }
  if (g_strcmp0(signal, "ActionInvoked") != 0 || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
  const gchar* action = nullptr;
  g_variant_get(parameters, "(u&s)", &id, &action);
  auto it = self->files_.find(id);
  if (it == self->files_.end()) return;  // another program's notification
  // A failure to open has nobody to tell: the notification is gone already.
  if (g_strcmp0(action, "open") == 0) (void)self->opener_.open_folder(it->second);
  else if (g_strcmp0(action, "open-folder") == 0) (void)self->opener_.open_folder(folder_of(it->second));
}

void DbusNotifier::notify(const Notification& note) {
  post_to_main([this, note] {
    if (connecting_) waiting_.push_back(note);
    else send(note);
  });
}

void DbusNotifier::send(const Notification& note) {
  if (!bus_) return;  // no session bus: notifications are dropped
  GVariantBuilder actions, hints;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("com.maelwick.kelvo"));
  const bool with_actions = !note.file.empty() && capabilities_.contains("actions");
  if (!note.file.empty() && (capabilities_.contains("icon-static") || capabilities_.contains("body-images"))) {
    GObjectPtr<GFile> file(g_file_new_for_path(note.file.c_str()));
    GCharPtr uri(g_file_get_uri(file.get()));
    g_variant_builder_add(&hints, "{sv}", "image-path", g_variant_new_string(uri.get()));
  }
  if (with_actions) {
    for (auto [key, label] : {std::pair{"open", _("Open")}, std::pair{"open-folder", _("Open folder")}}) {
      g_variant_builder_add(&actions, "s", key);
      g_variant_builder_add(&actions, "s", label);
    }
  }
  // D-Bus strings must be UTF-8; a saved file's name need not be.
  std::string title = valid_utf8(note.title), body = valid_utf8(note.body);
  GVariant* args =
      g_variant_new("(susssasa{sv}i)", "Kelvo", 0u, kIcon, title.c_str(), body.c_str(), &actions, &hints, -1);
  struct Sent {
    DbusNotifier* self;
    std::string file;  // empty: nothing to answer
  };
  auto* sent = new Sent{this, with_actions ? note.file : std::string()};
  g_dbus_connection_call(bus_.get(), kName, kPath, kName, "Notify", args, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                         [](GObject* source, GAsyncResult* result, gpointer data) {
                           std::unique_ptr<Sent> sent(static_cast<Sent*>(data));
                           // A failure has nobody to tell.
                           GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                           if (!reply) return;
                           guint32 id = 0;
                           g_variant_get(reply, "(u)", &id);
                           g_variant_unref(reply);
                           if (!sent->file.empty()) sent->self->files_[id] = sent->file;
                         },
                         sent);
}

}  // namespace kelvo::gtk
