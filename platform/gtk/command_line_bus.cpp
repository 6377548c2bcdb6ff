/*
 * Carries one request line and its answer line over D-Bus, for both the serving and the calling
 * process. When a call comes in, on_method unpacks it, wraps the pending invocation in a shared
 * Invocation and passes the handler a callback that holds it; the callback may run on another
 * thread, but the reply is posted to the main one. The caller's side, call_command_line, blocks
 * until a reply or an error and sorts errors into the kinds by which hand_over_on_bus starts
 * Kelvo, tries again or gives up.
 */
#include "platform/gtk/command_line_bus.h"

#include <gio/gunixfdlist.h>

#include <atomic>

#include "base/translate.h"
#include "platform/gtk/glib_holders.h"
#include "platform/gtk/main_thread.h"

namespace kelvo::gtk {
namespace {

constexpr const char* kPath = "/com/maelwick/kelvo/CommandLine";
constexpr const char* kInterface = "com.maelwick.kelvo.CommandLine";
// The argument types here must agree with the format strings in on_method and call_command_line,
// and the interface name with kInterface. An "h" carries an index into the message's descriptor
// list, not a descriptor.
constexpr const char* kXml = R"xml(<node>
 <interface name="com.maelwick.kelvo.CommandLine">
  <method name="Run">
   <arg name="request" type="s" direction="in"/>
   <arg name="answer" type="s" direction="out"/>
  </method>
  <method name="RunWithStream">
   <arg name="request" type="s" direction="in"/>
   <arg name="stream" type="h" direction="in"/>
   <arg name="answer" type="s" direction="out"/>
  </method>
 </interface>
</node>)xml";

// One invocation, answered once on the main thread; answered with an error when the last
// holder drops it unanswered, so the caller never waits for nothing.
class Invocation {
 public:
  explicit Invocation(GDBusMethodInvocation* invocation) : invocation_(invocation) {}
  Invocation(const Invocation&) = delete;
  Invocation& operator=(const Invocation&) = delete;
  ~Invocation() {
    // The exchange lets one answer through, be it from send() or from here. The closure copies the
    // pointer, since this object is gone by the time it runs.
    if (!answered_.exchange(true))
      post_to_main([i = invocation_] {
        g_dbus_method_invocation_return_dbus_error(i, "com.maelwick.kelvo.Error.NotAnswered",
                                                   _("Kelvo dropped the request without answering."));
      });
  }
  void send(std::string answer) {
    if (answered_.exchange(true)) return;
    post_to_main([i = invocation_, a = std::move(answer)] {
      g_dbus_method_invocation_return_value(i, g_variant_new("(s)", a.c_str()));
    });
  }

 private:
  GDBusMethodInvocation* invocation_;  // the reference the return call takes over
  std::atomic<bool> answered_{false};
};

void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer data) {
  auto* handler = static_cast<CommandLineService::Handler*>(data);
  // Borrowed from `parameters` by the "&s" formats, so the handler gets a std::string copy.
  const gchar* request = nullptr;
  UniqueFd stream;
  if (g_strcmp0(method, "Run") == 0) {
    g_variant_get(parameters, "(&s)", &request);
  } else if (g_strcmp0(method, "RunWithStream") == 0) {
    gint32 index = -1;
    g_variant_get(parameters, "(&sh)", &request, &index);
    GUnixFDList* fds = g_dbus_message_get_unix_fd_list(g_dbus_method_invocation_get_message(invocation));
    // The index comes from the caller, so it is checked against the list: with one descriptor
    // attached, 0 passes and 1 is refused below.
    if (fds && index >= 0 && index < g_unix_fd_list_get_length(fds))
      stream.reset(g_unix_fd_list_get(fds, index, nullptr));  // a copy of its own
    if (!stream) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                                 "No stream came with the request.");
      return;
    }
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               "No such method.");
    return;
  }
  // Wrapped only after the refusals above, which have already used up the invocation's one reply.
  // Copies of the callback share this object, so dropping the last one unanswered sends the error.
  auto answer = std::make_shared<Invocation>(invocation);
  (*handler)(request ? request : "", std::move(stream), [answer](std::string line) { answer->send(std::move(line)); });
}

}  // namespace

CommandLineService::CommandLineService(GDBusConnection* bus, Handler handler)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), handler_(std::move(handler)) {}

Result<std::unique_ptr<CommandLineService>> CommandLineService::serve(GDBusConnection* bus, Handler handler) {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
  static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
  // Created before registering because the address of its handler_ is the callback's user data;
  // moving the unique_ptr leaves that address unchanged.
  std::unique_ptr<CommandLineService> service(new CommandLineService(bus, std::move(handler)));
  GError* raw = nullptr;
  service->object_id_ =
      g_dbus_connection_register_object(bus, kPath, node->interfaces[0], &vtable, &service->handler_, nullptr, &raw);
  GErrorPtr error(raw);
  if (!service->object_id_) return fail("Cannot serve the command line on the session bus: " + error_text(raw));
  return service;
}

CommandLineService::~CommandLineService() {
  // An id of 0 means registration failed, leaving nothing to unregister.
  if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
  g_object_unref(bus_);
}

std::expected<std::string, BusCallError> call_command_line(GDBusConnection* bus, const std::string& request,
                                                           int timeout_ms, int stream) {
  GError* raw = nullptr;
  GVariant* reply = nullptr;
  if (stream < 0) {
    reply = g_dbus_connection_call_sync(bus, kCommandLineBusName, kPath, kInterface, "Run",
                                        g_variant_new("(s)", request.c_str()), G_VARIANT_TYPE("(s)"),
                                        G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr, &raw);
  } else {
    GObjectPtr<GUnixFDList> fds(g_unix_fd_list_new());
    // In a new list the first descriptor gets index 0. On failure the index is -1 and `raw` is
    // set, so no call is made and the error is reported below.
    gint index = g_unix_fd_list_append(fds.get(), stream, &raw);  // appends a copy
    if (index >= 0)
      reply = g_dbus_connection_call_with_unix_fd_list_sync(
          bus, kCommandLineBusName, kPath, kInterface, "RunWithStream",
          g_variant_new("(sh)", request.c_str(), index), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
          timeout_ms, fds.get(), nullptr, nullptr, &raw);
  }
  GErrorPtr error(raw);
  if (reply) {
    const gchar* answer = nullptr;
    g_variant_get(reply, "(&s)", &answer);
    std::string line = answer ? answer : "";
    g_variant_unref(reply);
    return line;
  }
  // A timeout stays kOther, so hand_over_on_bus does not resend a request that may already have
  // been taken.
  BusCallFailure kind = BusCallFailure::kOther;
  if (g_error_matches(raw, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(raw, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))
    kind = BusCallFailure::kNotRunning;
  else if (g_error_matches(raw, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
           g_error_matches(raw, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
           g_error_matches(raw, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE))
    kind = BusCallFailure::kNotServing;
  // Cuts the "GDBus.Error:<name>: " prefix that GDBus puts before a remote error's message,
  // leaving the text meant for the user.
  if (raw && g_dbus_error_is_remote_error(raw)) g_dbus_error_strip_remote_error(raw);
  return std::unexpected(BusCallError{kind, error_text(raw)});
}

}  // namespace kelvo::gtk
