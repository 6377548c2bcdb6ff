/*
 * Opens and keeps D-Bus connections and carries out portal requests as blocking calls.
 * portal_request works out the Request's object path from the connection's name and a fresh token,
 * subscribes there, makes the call and then runs a private main context until the answer, the
 * timer or a cancel ends the wait. The callbacks write into a Wait on the caller's stack, so they
 * are all detached before the function returns.
 */
#include "platform/portal/portal_bus.h"

#include <atomic>
#include <random>

#include "base/translate.h"

namespace kelvo {

Result<BusPtr> open_bus(const std::string& address) {
  g_autoptr(GError) error = nullptr;
  // Either way the caller gets a reference of its own, which BusPtr releases. The session
  // connection is shared within the process; one made from an address is private.
  GDBusConnection* bus =
      address.empty()
          ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error)
          : g_dbus_connection_new_for_address_sync(
                address.c_str(),
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
  if (!bus) return fail(fill(_("There is no session bus ({error})."), {{"error", error ? error->message : "?"}}));
  // The shared session connection must not end the process when the bus goes away.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  return BusPtr(bus);
}

Result<void> keep_bus(BusPtr& bus, const std::string& address) {
  if (bus && !g_dbus_connection_is_closed(bus.get())) return {};
  // On failure `bus` is left as it was, so the next call tries again.
  auto opened = open_bus(address);
  if (!opened) return fail(opened.error());
  bus = std::move(*opened);
  return {};
}

std::string fresh_token() {
  static std::atomic<uint32_t> counter{0};
  // Drawn once per process, so that tokens of different runs differ; the counter keeps those of
  // one run apart.
  static const uint32_t salt = std::random_device{}();
  return "kelvo_" + std::to_string(++counter) + "_" + std::to_string(salt);
}

std::string portal_object_path(GDBusConnection* bus, const char* kind, const std::string& token) {
  // ":1.42" becomes "1_42".
  std::string sender = g_dbus_connection_get_unique_name(bus) ? g_dbus_connection_get_unique_name(bus) : "";
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  // For sender ":1.42", kind "request" and token "kelvo_1_7" this gives
  // "/org/freedesktop/portal/desktop/request/1_42/kelvo_1_7".
  return std::string(kPortalPath) + "/" + kind + "/" + sender + "/" + token;
}

bool offers_interface(GDBusConnection* bus, const char* name, const char* path, const char* interface) {
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_sync(bus, name, path, "org.freedesktop.DBus.Introspectable", "Introspect", nullptr,
                                  G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr);
  // No such service, an error and no answer within two seconds all count as not offered.
  if (!reply) return false;
  const gchar* xml = nullptr;
  g_variant_get(reply, "(&s)", &xml);
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(xml, nullptr);
  return node && g_dbus_node_info_lookup_interface(node, interface) != nullptr;
}

namespace {

struct Wait {
  PortalResponse response;
  bool timed_out = false;
};

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                 gpointer data) {
  auto* wait = static_cast<Wait*>(data);
  // The first well-formed answer counts. The type check must come before g_variant_get, which
  // needs a matching format.
  if (wait->response.answered || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &wait->response.code, &results);
  // "@a{sv}" handed over a new reference, which `results` now owns.
  wait->response.results.reset(results);
  wait->response.answered = true;
}

gboolean on_time_up(gpointer data) {
  static_cast<Wait*>(data)->timed_out = true;
  return G_SOURCE_REMOVE;
}

// Pushes a fresh main context for this thread for as long as it lives: the signal
// subscriptions made meanwhile deliver there, and only this thread runs it.
class OwnContext {
 public:
  // GDBus delivers a signal to the context that was the thread's default when it was subscribed
  // to, so this must be pushed before any subscription.
  OwnContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~OwnContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  GMainContext* get() const { return context_; }

 private:
  GMainContext* context_;
};

}  // namespace

Result<PortalResponse> portal_request(GDBusConnection* bus, const char* interface, const char* method,
                                      const std::function<GVariant*(const std::string& token)>& make_args,
                                      std::chrono::milliseconds limit, GCancellable* cancel) {
  OwnContext context;
  Wait wait;
  const std::string token = fresh_token();
  std::string path = portal_object_path(bus, "request", token);
  auto subscribe = [&](const std::string& p) {
    return g_dbus_connection_signal_subscribe(bus, nullptr, "org.freedesktop.portal.Request", "Response", p.c_str(),
                                              nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response, &wait, nullptr);
  };
  guint subscription = subscribe(path);

  // The time runs from here, so the limit covers the method call and the wait for the Response
  // together.
  GSource* timer = g_timeout_source_new(guint(limit.count()));
  g_source_set_callback(timer, on_time_up, &wait, nullptr);
  g_source_attach(timer, context.get());

  // A cancel wakes the wait below like the timer does.
  GSource* cancelled = cancel ? g_cancellable_source_new(cancel) : nullptr;
  if (cancelled) {
    g_source_set_callback(cancelled, G_SOURCE_FUNC(+[](GCancellable*, gpointer data) -> gboolean {
                            static_cast<Wait*>(data)->timed_out = true;
                            return G_SOURCE_REMOVE;
                          }),
                          &wait, nullptr);
    g_source_attach(cancelled, context.get());
  }

  // Every return after this point must run it first: the sources and the subscription hold a
  // pointer to `wait`.
  auto finish = [&] {
    g_source_destroy(timer);
    g_source_unref(timer);
    if (cancelled) {
      g_source_destroy(cancelled);
      g_source_unref(cancelled);
    }
    g_dbus_connection_signal_unsubscribe(bus, subscription);
  };

  g_autoptr(GError) error = nullptr;
  // The call takes over the floating arguments from make_args. It blocks without running the
  // private context, so a Response that comes meanwhile is queued there until the loop below.
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, interface, method, make_args(token),
                                  G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, int(limit.count()), cancel, &error);
  if (!reply) {
    finish();
    return fail(error ? error->message : "?");
  }
  const gchar* handle = nullptr;
  g_variant_get(reply, "(&o)", &handle);
  if (path != handle) {
    // A portal older than handle tokens picks its own path.
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    // `path` has to follow the portal's handle, because the Close below goes to it too.
    path = handle;
    subscription = subscribe(path);
  }

  while (!wait.response.answered && !wait.timed_out) g_main_context_iteration(context.get(), TRUE);
  finish();
  if (!wait.response.answered) {
    // Nobody waits for this request any more: let the portal end it (and its dialog, if any).
    g_dbus_connection_call(bus, kPortalName, path.c_str(), "org.freedesktop.portal.Request", "Close", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr, nullptr);
  }
  // Running out of time or being cancelled during the wait is not an error here: the caller must
  // check `answered` before using code or results.
  return std::move(wait.response);
}

}  // namespace kelvo
