#pragma once
// A private D-Bus message bus for tests (dbus-daemon --session), stopped by its own pid when
// the object goes away; and a service on it that runs its own GLib loop on a thread of its
// own, owns a name and answers method calls through a handler, as a desktop service would.
#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace kelvo::testing_support {

class PrivateBus {
 public:
  static std::optional<PrivateBus> start() {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string address;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') address += c;
    close(out[0]);
    if (pid < 0 || address.empty()) {
      if (pid > 0) stop(pid);
      return std::nullopt;
    }
    return PrivateBus(pid, address);
  }

  PrivateBus(PrivateBus&& o) noexcept : pid_(o.pid_), address_(std::move(o.address_)) { o.pid_ = -1; }
  PrivateBus& operator=(PrivateBus&&) = delete;
  ~PrivateBus() {
    if (pid_ > 0) stop(pid_);
  }
  const std::string& address() const { return address_; }

 private:
  PrivateBus(pid_t pid, std::string address) : pid_(pid), address_(std::move(address)) {}
  static void stop(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  pid_t pid_;
  std::string address_;
};

// One object with one interface (given as introspection XML) under a well-known name.
// `on_call` runs on the service's thread with the connection, so it may emit signals.
class FakeBusService {
 public:
  using OnCall = std::function<void(GDBusConnection* bus, GDBusMethodInvocation* call, const std::string& method,
                                    GVariant* parameters)>;

  FakeBusService(const std::string& address, const std::string& name, const std::string& path,
                 const std::string& interface_xml, OnCall on_call)
      : on_call_(std::move(on_call)) {
    std::promise<bool> ready;
    auto started = ready.get_future();
    thread_ = std::thread([&, address, name, path, interface_xml] {
      context_ = g_main_context_new();
      g_main_context_push_thread_default(context_);
      loop_ = g_main_loop_new(context_, FALSE);
      bus_ = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      bool ok = bus_ != nullptr;
      if (ok) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml.c_str(), nullptr);
        static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
        ok = node && g_dbus_connection_register_object(bus_, path.c_str(), node->interfaces[0], &vtable, this,
                                                       nullptr, nullptr) != 0;
        if (node) g_dbus_node_info_unref(node);
        g_autoptr(GVariant) owned = ok ? g_dbus_connection_call_sync(
                                             bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "RequestName",
                                             g_variant_new("(su)", name.c_str(), 4u /* do not queue */),
                                             G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr)
                                       : nullptr;
        guint32 result = 0;
        if (owned) g_variant_get(owned, "(u)", &result);
        ok = result == 1;  // primary owner
      }
      ready.set_value(ok);
      if (ok) g_main_loop_run(loop_);
      if (bus_) {
        g_dbus_connection_close_sync(bus_, nullptr, nullptr);
        g_object_unref(bus_);
      }
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(context_);
      g_main_context_unref(context_);
    });
    ok_ = started.get();
  }
  ~FakeBusService() {
    // Quit from inside the loop, so a quit before the loop runs is not lost.
    if (ok_) {
      g_main_context_invoke(context_, [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      }, loop_);
    }
    thread_.join();
  }
  FakeBusService(const FakeBusService&) = delete;
  FakeBusService& operator=(const FakeBusService&) = delete;

  bool ok() const { return ok_; }
  // The service's own connection, for signals a test sends as the service.
  GDBusConnection* connection() const { return bus_; }

 private:
  static void on_method(GDBusConnection* bus, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* call, gpointer self) {
    static_cast<FakeBusService*>(self)->on_call_(bus, call, method, parameters);
  }

  OnCall on_call_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  bool ok_ = false;
};

}  // namespace kelvo::testing_support
