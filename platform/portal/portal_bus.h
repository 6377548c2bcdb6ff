#pragma once
// The session bus as the desktop's D-Bus services see it, and one portal request: the
// Request object's Response signal is subscribed to before the call, so an early answer is
// never lost, and the wait for it has a limit.
#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"

namespace kelvo {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
using BusPtr = std::unique_ptr<GDBusConnection, GObjectUnref>;

struct GVariantUnref {
  void operator()(GVariant* v) const {
    if (v) g_variant_unref(v);
  }
};
using VariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// The session bus (`address` empty) or the bus at `address` (tests run a private one).
Result<BusPtr> open_bus(const std::string& address);

// Keeps a service's connection: `bus` stays as it is while it is open, and is opened afresh
// (as open_bus does) when there is none yet or the bus closed it.
Result<void> keep_bus(BusPtr& bus, const std::string& address);

inline constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

struct PortalResponse {
  bool answered = false;  // false: no answer within the limit (the request was closed)
  uint32_t code = 0;      // 0 done, 1 cancelled by the user, 2 ended otherwise
  VariantPtr results;     // a{sv}
};

// Calls `method` of `interface` on the portal with the arguments `make_args` builds around a
// fresh handle token (it goes into the call's options as "handle_token"), and waits for the
// Request's Response up to `limit`. Fails with the bus's text when the call itself fails.
// Runs on the calling thread (any thread) with a main context of its own. Cancelling `cancel`
// (when given) ends the wait at once, as if the limit had passed.
Result<PortalResponse> portal_request(GDBusConnection* bus, const char* interface, const char* method,
                                      const std::function<GVariant*(const std::string& token)>& make_args,
                                      std::chrono::milliseconds limit, GCancellable* cancel = nullptr);

// A string GLib can use as one object path element, fresh for every call ("kelvo_3_a1b2c3d4").
std::string fresh_token();

// Whether the service `name` runs and its object at `path` has `interface` (asked through
// introspection, without starting the service).
bool offers_interface(GDBusConnection* bus, const char* name, const char* path, const char* interface);

// The object path the portal gives a request or session with this token for this connection.
std::string portal_object_path(GDBusConnection* bus, const char* kind, const std::string& token);

}  // namespace kelvo
