/*
 * Sends desktop notifications over a session bus connection that is opened in the background.
 * notify() moves its work to the main thread, where a note is queued while the connection is
 * pending and sent directly afterwards; on_bus ends the waiting and sends the queue in order. The
 * connection, the flag and the queue are used on the main thread, so they need no lock.
 */
#include "platform/gtk/dbus_notifier.h"

#include "base/utf8_text.h"
#include "platform/gtk/main_thread.h"

namespace kelvo::gtk {
namespace {
constexpr int kCallTimeoutMs = 3000;
}

DbusNotifier::DbusNotifier() { g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, this); }

void DbusNotifier::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* self = static_cast<DbusNotifier*>(data);
  // A failed connection leaves bus_ null. connecting_ is cleared all the same, so the queued notes
  // reach send(), which drops them, and later ones no longer pile up.
  self->bus_.reset(g_bus_get_finish(result, nullptr));
  self->connecting_ = false;
  for (auto& note : self->waiting_) self->send(note);
  self->waiting_.clear();
}

void DbusNotifier::notify(const std::string& title, const std::string& body) {
  // The note owns copies of both strings, as the caller's may be gone when the main loop gets
  // here.
  post_to_main([this, note = Note{title, body}] {
    if (connecting_) waiting_.push_back(note);
    else send(note);
  });
}

void DbusNotifier::send(const Note& note) {
  if (!bus_) return;  // no session bus: notifications are dropped
  GVariantBuilder actions, hints;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("com.maelwick.kelvo"));
  // D-Bus strings must be UTF-8; a saved file's name need not be.
  std::string title = valid_utf8(note.title), body = valid_utf8(note.body);
  // g_variant_new consumes both builders, and the call below takes the floating args, so nothing
  // is freed here. Id 0 replaces no earlier notification; -1 leaves the display time to the
  // server.
  GVariant* args = g_variant_new("(susssasa{sv}i)", "Kelvo", 0u, "", title.c_str(), body.c_str(), &actions, &hints, -1);
  g_dbus_connection_call(bus_.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify", args, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                         [](GObject* source, GAsyncResult* result, gpointer) {
                           // The id is not needed and a failure has nobody to tell.
                           GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                           if (reply) g_variant_unref(reply);
                         },
                         nullptr);
}

}  // namespace kelvo::gtk
