#include "platform/portal/portal_global_shortcuts.h"

#include <future>

#include "base/translate.h"
#include "platform/desktop_shortcut_text.h"

namespace kelvo {

namespace {

constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";

const char* action_id(ShortcutAction action) { return action == ShortcutAction::Shot ? "shot" : "full"; }

// a(sa{sv}): each bound action with its description and preferred trigger.
GVariant* shortcut_list(const std::optional<Shortcut>& shot, const std::optional<Shortcut>& full) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
  for (auto [action, shortcut] : {std::pair{ShortcutAction::Shot, shot}, std::pair{ShortcutAction::Full, full}}) {
    if (!shortcut) continue;
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
    const char* description = action == ShortcutAction::Shot ? _("Take a screenshot") : _("Save the full screen");
    g_variant_builder_add(&props, "{sv}", "description", g_variant_new_string(description));
    g_variant_builder_add(&props, "{sv}", "preferred_trigger", g_variant_new_string(portal_trigger(*shortcut).c_str()));
    g_variant_builder_add(&list, "(s@a{sv})", action_id(action), g_variant_builder_end(&props));
  }
  return g_variant_builder_end(&list);
}

std::string refusal(uint32_t code) {
  return code == 1 ? _("The desktop's shortcut request was cancelled.") : _("The desktop refused the shortcuts.");
}

}  // namespace

std::string portal_trigger(const Shortcut& shortcut) {
  std::string out;
  if (shortcut.modifiers & kCtrl) out += "CTRL+";
  if (shortcut.modifiers & kAlt) out += "ALT+";
  if (shortcut.modifiers & kShift) out += "SHIFT+";
  if (shortcut.modifiers & kSuper) out += "LOGO+";
  return out + keysym_name(shortcut.key);
}

PortalGlobalShortcuts::PortalGlobalShortcuts(std::chrono::milliseconds limit, std::string bus_address)
    : limit_(limit), bus_address_(std::move(bus_address)) {}

PortalGlobalShortcuts::~PortalGlobalShortcuts() { stop(); }

bool PortalGlobalShortcuts::available(const std::string& bus_address) {
  auto bus = open_bus(bus_address);
  if (!bus) return false;
  g_autoptr(GVariant) version = g_dbus_connection_call_sync(
      bus->get(), kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kInterface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      nullptr);
  return version != nullptr;
}

void PortalGlobalShortcuts::set_handler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

Result<void> PortalGlobalShortcuts::connect() {
  if (stopped_) return fail(_("Kelvo is ending."));
  if (bus_ && !g_dbus_connection_is_closed(bus_.get())) return {};
  if (thread_.joinable()) {
    // The bus went away: its listener goes with it.
    g_main_loop_quit(loop_);
    thread_.join();
  }
  auto bus = open_bus(bus_address_);
  if (!bus) return fail(bus.error());
  bus_ = std::move(*bus);
  session_.clear();
  std::promise<void> listening;
  auto ready = listening.get_future();
  thread_ = std::thread([this, &listening] {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus_.get(), nullptr, kInterface, "Activated", kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* args, gpointer self) {
          if (!g_variant_is_of_type(args, G_VARIANT_TYPE("(osta{sv})"))) return;
          const gchar *session = nullptr, *id = nullptr;
          g_variant_get(args, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
          static_cast<PortalGlobalShortcuts*>(self)->on_activated(session, id);
        },
        this, nullptr);
    listening.set_value();
    g_main_loop_run(loop_);
    g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  });
  ready.wait();
  return {};
}

void PortalGlobalShortcuts::on_activated(const std::string& session, const std::string& id) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (stopped_ || session != session_) return;
    handler = handler_;
  }
  if (!handler) return;
  if (id == "shot") handler(ShortcutAction::Shot);
  if (id == "full") handler(ShortcutAction::Full);
}

Result<void> PortalGlobalShortcuts::start_session() {
  close_session();
  if (!shot_ && !full_) return {};
  const std::string session_token = fresh_token();
  auto created = portal_request(
      bus_.get(), kInterface, "CreateSession",
      [&](const std::string& token) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(session_token.c_str()));
        g_variant_builder_add(&options, "{sv}", "shortcuts", shortcut_list(shot_, full_));
        return g_variant_new("(a{sv})", &options);
      },
      limit_);
  if (!created) return fail(fill(_("The desktop's shortcut service is not there ({error})."), {{"error", created.error()}}));
  if (!created->answered) return fail(_("The desktop did not answer the shortcut request."));
  if (created->code != 0) return fail(refusal(created->code));
  const gchar* handle = nullptr;
  if (!g_variant_lookup(created->results.get(), "session_handle", "&s", &handle) &&
      !g_variant_lookup(created->results.get(), "session_handle", "&o", &handle))
    return fail(_("The desktop did not answer the shortcut request."));
  session_ = handle;

  auto bound = portal_request(
      bus_.get(), kInterface, "BindShortcuts",
      [&](const std::string& token) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        return g_variant_new("(o@a(sa{sv})sa{sv})", session_.c_str(), shortcut_list(shot_, full_), "", &options);
      },
      limit_);
  if (!bound) return fail(fill(_("The desktop's shortcut service is not there ({error})."), {{"error", bound.error()}}));
  if (!bound->answered) return fail(_("The desktop did not answer the shortcut request."));
  if (bound->code != 0) return fail(refusal(bound->code));
  return {};
}

void PortalGlobalShortcuts::close_session() {
  if (session_.empty() || !bus_) return;
  g_dbus_connection_call(bus_.get(), kPortalName, session_.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr, nullptr);
  session_.clear();
}

Result<void> PortalGlobalShortcuts::bind(ShortcutAction action, const Shortcut& shortcut) {
  std::lock_guard lock(mutex_);
  if (auto ok = connect(); !ok) return ok;
  std::optional<Shortcut>& mine = action == ShortcutAction::Shot ? shot_ : full_;
  const std::optional<Shortcut>& other = action == ShortcutAction::Shot ? full_ : shot_;
  if (other == shortcut) return fail(_("The other shortcut has this key."));
  const std::optional<Shortcut> before = mine;
  mine = shortcut;
  auto ok = start_session();
  if (!ok) {
    mine = before;
    // The earlier set keeps working where it can.
    (void)start_session();
  }
  return ok;
}

void PortalGlobalShortcuts::unbind_all() {
  std::lock_guard lock(mutex_);
  shot_.reset();
  full_.reset();
  close_session();
}

void PortalGlobalShortcuts::stop() {
  std::unique_lock lock(mutex_);
  if (stopped_.exchange(true)) return;
  close_session();
  lock.unlock();
  if (thread_.joinable()) {
    g_main_context_invoke(context_, [](gpointer loop) {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop_);
    thread_.join();
  }
  std::lock_guard relock(mutex_);
  handler_ = nullptr;
}

}  // namespace kelvo
