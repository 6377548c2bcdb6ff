/*
 * Binds the two global shortcuts through the desktop portal without making callers wait for it.
 * bind and unbind_all record the wish in wanted_ and queue a change; a worker thread takes the
 * queue, replaces the portal session with one for the resulting set and keeps that set in live_. A
 * listener thread runs a main loop for the Activated signals and calls the handler, while late
 * failures are told from the worker. mutex_ guards what the threads share, and is released before
 * portal calls and handlers.
 */
#include "platform/portal/portal_global_shortcuts.h"

#include <future>
#include <vector>

#include "base/translate.h"
#include "platform/desktop_shortcut_text.h"

namespace kelvo {

namespace {

constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";

// These ids come back in the Activated signal, and on_activated compares against the same strings.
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
  // Modifiers come in a fixed order: Ctrl and Shift with a key that keysym_name calls "s" give
  // "CTRL+SHIFT+s".
  std::string out;
  if (shortcut.modifiers & kCtrl) out += "CTRL+";
  if (shortcut.modifiers & kAlt) out += "ALT+";
  if (shortcut.modifiers & kShift) out += "SHIFT+";
  if (shortcut.modifiers & kSuper) out += "LOGO+";
  return out + keysym_name(shortcut.key);
}

PortalGlobalShortcuts::PortalGlobalShortcuts(std::chrono::milliseconds limit, std::string bus_address)
    : limit_(limit), bus_address_(std::move(bus_address)), cancel_(g_cancellable_new()) {}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
  // Must come first: the worker may still be using cancel_ in a portal request.
  stop();
  g_object_unref(cancel_);
}

bool PortalGlobalShortcuts::available(const std::string& bus_address) {
  auto bus = open_bus(bus_address);
  if (!bus) return false;
  g_autoptr(GVariant) version = g_dbus_connection_call_sync(
      bus->get(), kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kInterface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      nullptr);
  // The version itself does not matter: that the property can be read shows that the portal has
  // the interface.
  return version != nullptr;
}

void PortalGlobalShortcuts::set_handler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void PortalGlobalShortcuts::set_late_failure_handler(LateFailure handler) {
  std::lock_guard lock(mutex_);
  late_failure_ = std::move(handler);
}

// Success only means that the change is queued. If the portal refuses it later, the late failure
// handler is told.
Result<void> PortalGlobalShortcuts::bind(ShortcutAction action, const Shortcut& shortcut) {
  std::lock_guard lock(mutex_);
  if (stopped_) return fail(_("Kelvo is ending."));
  // Checked against what is wanted, not what is live, since the worker may still be behind. An
  // unset shortcut equals no key.
  const std::optional<Shortcut>& other = action == ShortcutAction::Shot ? wanted_.full : wanted_.shot;
  if (other == shortcut) return fail(_("The other shortcut has this key."));
  wanted_.of(action) = shortcut;
  changes_.push_back({false, action, shortcut});
  if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  changed_.notify_one();
  return {};
}

void PortalGlobalShortcuts::unbind_all() {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  // Cleared at once, so a bind right after this may use either key again.
  wanted_ = {};
  changes_.push_back({true, {}, {}});
  if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  changed_.notify_one();
}

// Must not be called from a handler: it joins the worker, which joins the listener, so a handler's
// thread would wait for itself.
void PortalGlobalShortcuts::stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so that the worker cannot miss the wake-up between testing its condition
    // and going to sleep. A second call returns at once.
    if (stopped_.exchange(true)) return;
  }
  // Ends a portal request in progress; without it the join could last until the request's limit.
  g_cancellable_cancel(cancel_);
  changed_.notify_all();
  // Joined without mutex_, which the worker needs to finish. No new worker can start, because bind
  // and unbind_all return once stopped_ is set.
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(mutex_);
  handler_ = nullptr;
  late_failure_ = nullptr;
}

void PortalGlobalShortcuts::work() {
  for (;;) {
    std::deque<Change> batch;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopped_ || !changes_.empty(); });
      if (stopped_) break;
      // Takes everything queued at once, so quick changes in a row become one new session. Changes
      // still queued at a stop are dropped.
      batch.swap(changes_);
    }
    carry_out(std::move(batch));
  }
  // The session's Close call does not use cancel_, so it goes out even though stop has cancelled
  // that.
  close_session();
  stop_listener();
}

// With shot A live and a bind of full B queued, the portal is asked for A and B together. If that
// fails, B is reported and a session with A alone is tried.
void PortalGlobalShortcuts::carry_out(std::deque<Change> changes) {
  // The changes in the order they were made; only the set they end in goes to the portal.
  Bound next = live_;
  std::vector<std::pair<ShortcutAction, Shortcut>> added;
  for (const Change& change : changes) {
    if (change.unbind_all) {
      next = {};
      added.clear();
      continue;
    }
    next.of(change.action) = change.shortcut;
    // Just the last key chosen for an action is kept, so a failure is not reported for one already
    // replaced.
    std::erase_if(added, [&](const auto& a) { return a.first == change.action; });
    added.emplace_back(change.action, change.shortcut);
  }
  // Nothing goes to the portal when the changes cancel out, such as an unbind followed by binding
  // the same keys again.
  if (next == live_) return;
  auto ok = start_session(next);
  if (ok || stopped_) return;
  for (const auto& [action, shortcut] : added) {
    tell_failure(action, shortcut, ok.error());
    // The action ends up without a key; the one it had before this batch is not brought back.
    next.of(action).reset();
  }
  // What was bound before and is still wanted keeps working where it can.
  if (next.shot || next.full) (void)start_session(next);
}

void PortalGlobalShortcuts::tell_failure(ShortcutAction action, const Shortcut& shortcut, const std::string& reason) {
  LateFailure tell;
  {
    std::lock_guard lock(mutex_);
    // The user may have picked another key meanwhile; that newer wish must stay.
    if (wanted_.of(action) == shortcut) wanted_.of(action).reset();
    tell = late_failure_;
  }
  // Called on a copy and without the lock, so the handler may call bind again.
  if (tell && !stopped_) tell(action, shortcut, reason);
}

Result<void> PortalGlobalShortcuts::connect() {
  if (bus_ && !g_dbus_connection_is_closed(bus_.get())) return {};
  // A bus that went away takes its listener and session with it.
  stop_listener();
  close_session();
  if (auto ok = keep_bus(bus_, bus_address_); !ok) return ok;
  std::promise<void> listening;
  auto ready = listening.get_future();
  listener_ = std::thread([this, &listening] {
    listener_context_ = g_main_context_new();
    g_main_context_push_thread_default(listener_context_);
    listener_loop_ = g_main_loop_new(listener_context_, FALSE);
    // Subscribed on this thread after its context became the default, so that the signals arrive
    // in the loop run here.
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus_.get(), nullptr, kInterface, "Activated", kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* args, gpointer self) {
          // g_variant_get below needs exactly these types; a signal of another shape is ignored.
          if (!g_variant_is_of_type(args, G_VARIANT_TYPE("(osta{sv})"))) return;
          const gchar *session = nullptr, *id = nullptr;
          g_variant_get(args, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
          static_cast<PortalGlobalShortcuts*>(self)->on_activated(session, id);
        },
        this, nullptr);
    listening.set_value();
    g_main_loop_run(listener_loop_);
    g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
    g_main_loop_unref(listener_loop_);
    g_main_context_pop_thread_default(listener_context_);
    g_main_context_unref(listener_context_);
  });
  // Waits until the subscription stands, so no session starts unheard, and until the context and
  // loop that stop_listener needs are set.
  ready.wait();
  return {};
}

void PortalGlobalShortcuts::stop_listener() {
  if (!listener_.joinable()) return;
  // Quit from inside the loop, so a quit before the loop runs is not lost.
  g_main_context_invoke(listener_context_, [](gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }, listener_loop_);
  listener_.join();
}

void PortalGlobalShortcuts::on_activated(const std::string& session, const std::string& id) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    // A signal still on its way from a closed session is dropped here, because session_ has
    // changed or is empty by then.
    if (stopped_ || session != session_) return;
    handler = handler_;
  }
  if (!handler) return;
  if (id == "shot") handler(ShortcutAction::Shot);
  if (id == "full") handler(ShortcutAction::Full);
}

Result<void> PortalGlobalShortcuts::start_session(const Bound& set) {
  // Also empties live_, so any failure below leaves nothing counted as bound. An empty set is done
  // after this step.
  close_session();
  if (!set.shot && !set.full) return {};
  if (auto ok = connect(); !ok)
    return fail(fill(_("The desktop's shortcut service is not there ({error})."), {{"error", ok.error()}}));
  const std::string session_token = fresh_token();
  auto created = portal_request(
      bus_.get(), kInterface, "CreateSession",
      [&](const std::string& token) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(session_token.c_str()));
        g_variant_builder_add(&options, "{sv}", "shortcuts", shortcut_list(set.shot, set.full));
        return g_variant_new("(a{sv})", &options);
      },
      limit_, cancel_);
  if (!created) return fail(fill(_("The desktop's shortcut service is not there ({error})."), {{"error", created.error()}}));
  if (!created->answered) return fail(_("The desktop did not answer the shortcut request."));
  if (created->code != 0) return fail(refusal(created->code));
  const gchar* handle = nullptr;
  // The handle is accepted as a plain string or as an object path.
  if (!g_variant_lookup(created->results.get(), "session_handle", "&s", &handle) &&
      !g_variant_lookup(created->results.get(), "session_handle", "&o", &handle))
    return fail(_("The desktop did not answer the shortcut request."));
  const std::string session = handle;
  {
    std::lock_guard lock(mutex_);
    // Set before binding, so that on_activated knows the session from the first key press and
    // close_session can end it if the binding fails.
    session_ = session;
  }

  auto bound = portal_request(
      bus_.get(), kInterface, "BindShortcuts",
      [&](const std::string& token) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        return g_variant_new("(o@a(sa{sv})sa{sv})", session.c_str(), shortcut_list(set.shot, set.full), "",
                             &options);
      },
      limit_, cancel_);
  Result<void> outcome;
  if (!bound)
    outcome = fail(fill(_("The desktop's shortcut service is not there ({error})."), {{"error", bound.error()}}));
  else if (!bound->answered)
    outcome = fail(_("The desktop did not answer the shortcut request."));
  else if (bound->code != 0)
    outcome = fail(refusal(bound->code));
  if (!outcome) {
    close_session();
    return outcome;
  }
  // Recorded only once the portal has accepted the binding, since carry_out compares later changes
  // with it.
  live_ = set;
  return {};
}

void PortalGlobalShortcuts::close_session() {
  std::string session;
  {
    std::lock_guard lock(mutex_);
    // From here on_activated turns the old session's signals away, even before the portal has
    // closed it.
    session.swap(session_);
  }
  live_ = {};
  if (session.empty() || !bus_ || g_dbus_connection_is_closed(bus_.get())) return;
  // Sent without waiting for an answer, so closing does not hold up the worker.
  g_dbus_connection_call(bus_.get(), kPortalName, session.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr, nullptr);
}

}  // namespace kelvo
