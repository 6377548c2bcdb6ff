/*
 * Runs the portal shortcut service against a fake shortcut portal on a private D-Bus bus, and
 * checks what arrives at both ends. A test binds shortcuts; the fake replies to CreateSession and
 * BindShortcuts with a request path, then sends the outcome as a Response signal. It records the
 * offers under its own mutex, while the fixture gathers presses and late failures under another,
 * so tests wait with a limit before they compare. A test that needs an unanswered request must
 * call go_silent() before the bind that causes it. The last test puts DeferredHotkeys in front,
 * which first has to learn whether the portal is there.
 */
#include "platform/portal/portal_global_shortcuts.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/deferred_hotkeys.h"
#include "platform/desktop_shortcuts.h"
#include "tests/support/private_bus.h"

namespace kelvo {
namespace {

using testing_support::FakeBusService;
using testing_support::PrivateBus;

// The argument order matters to answer(): CreateSession has its options at index 0, BindShortcuts
// has the shortcut list at index 1 and its options at index 3.
constexpr const char* kShortcutsXml = R"xml(<node><interface name="org.freedesktop.portal.GlobalShortcuts">
  <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
    <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <property name="version" type="u" access="read"/>
  </interface></node>)xml";

// The triggers of a(sa{sv}), by shortcut id.
std::map<std::string, std::string> triggers(GVariant* list) {
  std::map<std::string, std::string> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, list);
  const gchar* id = nullptr;
  GVariant* props = nullptr;
  // "&s" lends a pointer into the list, so id is not freed, while "@a{sv}" hands over a reference
  // that has to be dropped in each round.
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &props)) {
    // Stays empty when the entry has no preferred_trigger string, because a failed lookup leaves
    // the variable alone. The id then still shows up in the map.
    const gchar* trigger = "";
    g_variant_lookup(props, "preferred_trigger", "&s", &trigger);
    out[id] = trigger;
    g_variant_unref(props);
  }
  return out;
}

// A shortcut portal that grants whatever it is offered (or refuses binding when told, or keeps
// its answers back while silent, its version too), and remembers what came in CreateSession
// and BindShortcuts.
class FakeShortcutPortal {
 public:
  explicit FakeShortcutPortal(const std::string& address)
      : service_(address, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kShortcutsXml,
                 [this](GDBusConnection* bus, GDBusMethodInvocation* call, const std::string& method, GVariant* args) {
                   answer(bus, call, method, args);
                 }) {}

  // Atomic because a test sets it without taking the mutex while answer() reads it for each
  // BindShortcuts.
  std::atomic<bool> refuse_binding{false};
  // Guards the records below as well as the private silent_ and held_. session_binding() locks it
  // from outside to read both maps and the session together.
  std::mutex mutex;
  std::condition_variable asked;
  // What the latest call of each kind offered; a new call replaces the map instead of adding to
  // it. bound_with is filled even when the binding is then refused.
  std::map<std::string, std::string> created_with, bound_with;
  std::string session;
  // Counts version queries, CreateSession and BindShortcuts alike, answered or held, and is not
  // set back between waits.
  int requests = 0;
  bool ok() const { return service_.ok(); }

  // While silent, requests are taken and their answers kept back until answer_held().
  void go_silent() {
    std::lock_guard lock(mutex);
    silent_ = true;
  }
  void answer_held() {
    std::vector<Held> held;
    {
      // Ending the silence and taking the held answers under one lock leaves no gap: a request is
      // either in the list by now or sees silent_ false and is answered directly.
      std::lock_guard lock(mutex);
      silent_ = false;
      held.swap(held_);
    }
    for (Held& h : held) emit(h);
    for (GDBusMethodInvocation* call : held_versions_) answer_version(call);
    held_versions_.clear();
  }
  // Waits up to two seconds until `count` requests came in, and whether they did.
  bool wait_for_requests(int count) {
    std::unique_lock lock(mutex);
    return asked.wait_for(lock, std::chrono::seconds(2), [&] { return requests >= count; });
  }

  // The session is a parameter so that a test can also send a press that belongs to somebody else.
  // With no destination the signal is broadcast, so the service itself must tell its own session
  // from others. The cast on 1 is needed because "t" reads a 64-bit value from the variable
  // arguments.
  void press(const std::string& in_session, const char* id) {
    g_dbus_connection_emit_signal(service_.connection(), nullptr, "/org/freedesktop/portal/desktop",
                                  "org.freedesktop.portal.GlobalShortcuts", "Activated",
                                  g_variant_new("(ost@a{sv})", in_session.c_str(), id, guint64(1),
                                                g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                                  nullptr);
  }

 private:
  // A finished Response that waits to be sent. It owns its results, so they outlive the answer()
  // call that built them.
  struct Held {
    GDBusConnection* bus;
    std::string sender, request;
    uint32_t code;
    VariantPtr results;
  };

  // Builds the path a client can work out for itself from its bus name and token: sender ":1.42"
  // with kind "request" and token "t" gives /org/freedesktop/portal/desktop/request/1_42/t. The
  // leading colon is skipped and dots become underscores, since neither may appear in an object
  // path.
  static std::string path_for(GDBusMethodInvocation* call, const char* kind, const char* token) {
    std::string sender = g_dbus_method_invocation_get_sender(call) + 1;
    for (char& c : sender)
      if (c == '.') c = '_';
    return std::string("/org/freedesktop/portal/desktop/") + kind + "/" + sender + "/" + token;
  }

  static void emit(Held& h) {
    // Addressed to the caller alone, unlike the broadcast in press().
    g_dbus_connection_emit_signal(h.bus, h.sender.c_str(), h.request.c_str(), "org.freedesktop.portal.Request",
                                  "Response", g_variant_new("(u@a{sv})", h.code, h.results.get()), nullptr);
  }

  static void answer_version(GDBusMethodInvocation* call) {
    // Properties.Get returns its value boxed in a variant, hence "(v)" around the number and not a
    // plain "(u)".
    g_dbus_method_invocation_return_value(call, g_variant_new("(v)", g_variant_new_uint32(1)));
  }

  void answer(GDBusConnection* bus, GDBusMethodInvocation* call, const std::string& method, GVariant* args) {
    if (method == "Get") {  // org.freedesktop.DBus.Properties: the only property is the version
      std::lock_guard lock(mutex);
      ++requests;
      asked.notify_all();
      if (silent_)
        held_versions_.push_back(call);
      else
        answer_version(call);
      return;
    }
    g_autoptr(GVariant) options = g_variant_get_child_value(args, method == "CreateSession" ? 0 : 3);
    const gchar* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    const std::string request = path_for(call, "request", token);
    // The reply carries just the request path and goes out even while silent. What silence holds
    // back is the Response signal with the outcome.
    g_dbus_method_invocation_return_value(call, g_variant_new("(o)", request.c_str()));
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    uint32_t code = 0;
    std::unique_lock lock(mutex);
    if (method == "CreateSession") {
      const gchar* session_token = "s";
      g_variant_lookup(options, "session_handle_token", "&s", &session_token);
      session = path_for(call, "session", session_token);
      g_autoptr(GVariant) offered = g_variant_lookup_value(options, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
      // A call without shortcuts is recorded as an empty map, so an earlier offer can't be
      // mistaken for this one.
      created_with = offered ? triggers(offered) : std::map<std::string, std::string>{};
      g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
    } else {
      g_autoptr(GVariant) offered = g_variant_get_child_value(args, 1);
      bound_with = triggers(offered);
      // In a portal Response 0 means success and 2 means that the request ended some other way
      // than by the user cancelling it.
      code = refuse_binding ? 2 : 0;
    }
    // Counted after the records are written and under the same lock, so whoever wakes in
    // wait_for_requests() finds the offer of that request in place.
    ++requests;
    asked.notify_all();
    // The builder returns a floating reference; sinking it makes VariantPtr its real owner.
    Held held{bus, g_dbus_method_invocation_get_sender(call), request, code,
              VariantPtr(g_variant_ref_sink(g_variant_builder_end(&results)))};
    if (silent_) {
      held_.push_back(std::move(held));
      return;
    }
    lock.unlock();
    emit(held);
  }

  bool silent_ = false;
  std::vector<Held> held_;
  std::vector<GDBusMethodInvocation*> held_versions_;
  // Declared last, so the fields that answer() uses exist before the service is built and are
  // destroyed after it.
  FakeBusService service_;
};

class PortalGlobalShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus_) GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(portal_.ok());
    shortcuts_.set_handler([this](ShortcutAction action) {
      std::lock_guard lock(mutex_);
      presses_.push_back(action);
      heard_.notify_all();
    });
    shortcuts_.set_late_failure_handler([this](ShortcutAction action, const Shortcut&, const std::string& reason) {
      std::lock_guard lock(mutex_);
      failures_.emplace_back(action, reason);
      heard_.notify_all();
    });
  }
  // The presses after waiting up to a second for `count` of them.
  std::vector<ShortcutAction> presses(size_t count) {
    std::unique_lock lock(mutex_);
    // Gives back what is there when the time runs out. Asking for one more than expected therefore
    // checks that nothing further comes, at the price of the full second.
    heard_.wait_for(lock, std::chrono::seconds(1), [&] { return presses_.size() >= count; });
    return presses_;
  }
  // The late failures after waiting up to `patience` for `count` of them.
  std::vector<std::pair<ShortcutAction, std::string>> failures(size_t count,
                                                               std::chrono::milliseconds patience = std::chrono::seconds(2)) {
    std::unique_lock lock(mutex_);
    // A count of 0 is met at once, so failures(0) looks at the present state without waiting.
    heard_.wait_for(lock, patience, [&] { return failures_.size() >= count; });
    return failures_;
  }
  // The portal's session once it bound `want` (waits up to two seconds).
  std::string session_binding(const std::map<std::string, std::string>& want) {
    // 200 rounds of 10 ms make the two seconds. Both maps must match, because the shortcuts are
    // expected in CreateSession as well as in BindShortcuts; on a timeout the result is an empty
    // string, which the tests assert against.
    for (int i = 0; i < 200; ++i) {
      {
        std::lock_guard lock(portal_.mutex);
        if (portal_.bound_with == want && portal_.created_with == want) return portal_.session;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

  // Comes first because the portal and the service take its address as they are built. Without a
  // bus they get an empty address and SetUp() skips the test.
  std::optional<PrivateBus> bus_ = PrivateBus::start();
  FakeShortcutPortal portal_{bus_ ? bus_->address() : ""};
  PortalGlobalShortcuts shortcuts_{std::chrono::milliseconds(1000), bus_ ? bus_->address() : ""};
  std::mutex mutex_;
  std::condition_variable heard_;
  std::vector<ShortcutAction> presses_;
  std::vector<std::pair<ShortcutAction, std::string>> failures_;
};

TEST_F(PortalGlobalShortcutsTest, OffersTheShortcutsInBothCallsAndReportsPressesOfItsSessionOnly) {
  ASSERT_TRUE(shortcuts_.bind(ShortcutAction::Shot, Shortcut{kAlt | kShift, "X"}));
  ASSERT_TRUE(shortcuts_.bind(ShortcutAction::Full, Shortcut{kShift, "PrintScreen"}));
  // Read from CreateSession by Plasma 5.27, from BindShortcuts by later versions.
  const std::string session = session_binding({{"shot", "ALT+SHIFT+x"}, {"full", "SHIFT+Print"}});
  ASSERT_FALSE(session.empty());
  portal_.press("/org/freedesktop/portal/desktop/session/other/x", "shot");  // another program's
  portal_.press(session, "full");
  // The foreign press was sent first over the same connection, so it would have arrived before
  // this one had it been accepted.
  EXPECT_EQ(presses(1), std::vector<ShortcutAction>{ShortcutAction::Full});

  shortcuts_.stop();
  portal_.press(session, "shot");
  // Waits the whole second for a second press that must not come after stop().
  EXPECT_EQ(presses(2), std::vector<ShortcutAction>{ShortcutAction::Full});
  EXPECT_TRUE(failures(0).empty());
}

TEST_F(PortalGlobalShortcutsTest, ARefusalIsToldLaterAndTheSameKeyTwiceIsRefusedAtOnce) {
  portal_.refuse_binding = true;
  ASSERT_TRUE(shortcuts_.bind(ShortcutAction::Shot, Shortcut{kCtrl, "P"}));
  // bind() has already returned success by now: the refusal is Response code 2, which arrives
  // later and so goes through the failure handler.
  EXPECT_EQ(failures(1), (std::vector<std::pair<ShortcutAction, std::string>>{
                             {ShortcutAction::Shot, "The desktop refused the shortcuts."}}));

  portal_.refuse_binding = false;
  ASSERT_TRUE(shortcuts_.bind(ShortcutAction::Shot, Shortcut{kCtrl, "P"}));
  // Binding Shot again to its own key was accepted above. The clash is between two actions on one
  // key, and bind() itself reports it.
  auto twice = shortcuts_.bind(ShortcutAction::Full, Shortcut{kCtrl, "P"});
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "The other shortcut has this key.");
}

TEST_F(PortalGlobalShortcutsTest, BindingNeverWaitsForASilentPortalAndALaterAnswerStillBinds) {
  portal_.go_silent();
  const auto start = std::chrono::steady_clock::now();
  shortcuts_.unbind_all();
  ASSERT_TRUE(shortcuts_.bind(ShortcutAction::Shot, Shortcut{kAlt | kShift, "X"}));
  ASSERT_TRUE(shortcuts_.bind(ShortcutAction::Full, Shortcut{kShift, "PrintScreen"}));
  // Far below the one second this service was given, so a bind that waited for the portal would
  // show up here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));

  ASSERT_TRUE(portal_.wait_for_requests(1));  // CreateSession, unanswered
  // This also ends the silence, so the BindShortcuts that follows the session's answer is answered
  // without a second release.
  portal_.answer_held();
  const std::string session = session_binding({{"shot", "ALT+SHIFT+x"}, {"full", "SHIFT+Print"}});
  ASSERT_FALSE(session.empty());
  portal_.press(session, "shot");
  EXPECT_EQ(presses(1), std::vector<ShortcutAction>{ShortcutAction::Shot});
  EXPECT_TRUE(failures(0).empty());
}

TEST_F(PortalGlobalShortcutsTest, APortalThatNeverAnswersIsToldAsAFailureForEachShortcut) {
  portal_.go_silent();
  ASSERT_TRUE(shortcuts_.bind(ShortcutAction::Shot, Shortcut{kAlt | kShift, "X"}));
  // Makes sure that the second shortcut is bound while the first request is already out and
  // unanswered.
  ASSERT_TRUE(portal_.wait_for_requests(1));
  ASSERT_TRUE(shortcuts_.bind(ShortcutAction::Full, Shortcut{kShift, "PrintScreen"}));
  const std::string silence = "The desktop did not answer the shortcut request.";
  EXPECT_EQ(failures(2, std::chrono::seconds(5)), (std::vector<std::pair<ShortcutAction, std::string>>{
                                                      {ShortcutAction::Shot, silence}, {ShortcutAction::Full, silence}}));
}

TEST_F(PortalGlobalShortcutsTest, StoppingWhileABindWaitsEndsAtOnceAndTellsNothing) {
  // With a limit of 30 seconds, a stop that returns within one second can't be explained by the
  // wait having run out.
  PortalGlobalShortcuts patient(std::chrono::seconds(30), bus_->address());
  std::atomic<bool> told{false};
  patient.set_late_failure_handler([&](ShortcutAction, const Shortcut&, const std::string&) { told = true; });
  portal_.go_silent();
  ASSERT_TRUE(patient.bind(ShortcutAction::Shot, Shortcut{kAlt | kShift, "X"}));
  ASSERT_TRUE(portal_.wait_for_requests(1));
  const auto start = std::chrono::steady_clock::now();
  patient.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(told);
  // A stopped service refuses new shortcuts straight away instead of reporting a late failure.
  EXPECT_FALSE(patient.bind(ShortcutAction::Full, Shortcut{kShift, "PrintScreen"}));
  portal_.answer_held();  // the answer finds nobody waiting
}

// Start-up chooses the shortcut road this way: asking whether the portal offers shortcuts
// must not hold it up, and the shortcuts bound meanwhile reach the portal once it answers.
TEST_F(PortalGlobalShortcutsTest, ASlowPortalHoldsUpNeitherStartUpNorTheShortcutsBoundMeanwhile) {
  portal_.go_silent();
  const std::string address = bus_->address();
  const auto start = std::chrono::steady_clock::now();
  // The choice depends on available(), which needs the version the silent portal is holding back.
  // The timed calls below therefore run while the choice is still open.
  DeferredHotkeys chosen([address]() -> std::unique_ptr<HotkeyService> {
    if (PortalGlobalShortcuts::available(address))
      return std::make_unique<PortalGlobalShortcuts>(std::chrono::milliseconds(1000), address);
    return std::make_unique<DesktopShortcuts>();
  });
  std::vector<ShortcutAction> pressed;
  chosen.set_handler([&](ShortcutAction action) {
    std::lock_guard lock(mutex_);
    pressed.push_back(action);
    heard_.notify_all();
  });
  chosen.unbind_all();
  ASSERT_TRUE(chosen.bind(ShortcutAction::Shot, Shortcut{kAlt | kShift, "X"}));
  ASSERT_TRUE(chosen.bind(ShortcutAction::Full, Shortcut{kShift, "PrintScreen"}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));

  ASSERT_TRUE(portal_.wait_for_requests(1));  // the version, unanswered
  portal_.answer_held();
  const std::string session = session_binding({{"shot", "ALT+SHIFT+x"}, {"full", "SHIFT+Print"}});
  ASSERT_FALSE(session.empty());
  portal_.press(session, "full");
  // Held to the end of the test, so the comparison reads pressed under the same mutex that the
  // handler takes.
  std::unique_lock lock(mutex_);
  heard_.wait_for(lock, std::chrono::seconds(1), [&] { return !pressed.empty(); });
  EXPECT_EQ(pressed, std::vector<ShortcutAction>{ShortcutAction::Full});
}

}  // namespace
}  // namespace kelvo
