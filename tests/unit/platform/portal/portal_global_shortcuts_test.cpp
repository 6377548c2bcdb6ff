#include "platform/portal/portal_global_shortcuts.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "tests/support/private_bus.h"

namespace kelvo {
namespace {

using testing_support::FakeBusService;
using testing_support::PrivateBus;

constexpr const char* kShortcutsXml = R"xml(<node><interface name="org.freedesktop.portal.GlobalShortcuts">
  <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
    <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  </interface></node>)xml";

// The triggers of a(sa{sv}), by shortcut id.
std::map<std::string, std::string> triggers(GVariant* list) {
  std::map<std::string, std::string> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, list);
  const gchar* id = nullptr;
  GVariant* props = nullptr;
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &props)) {
    const gchar* trigger = "";
    g_variant_lookup(props, "preferred_trigger", "&s", &trigger);
    out[id] = trigger;
    g_variant_unref(props);
  }
  return out;
}

// A shortcut portal that grants whatever it is offered (or refuses binding when told), and
// remembers what came in CreateSession and BindShortcuts.
class FakeShortcutPortal {
 public:
  explicit FakeShortcutPortal(const std::string& address)
      : service_(address, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kShortcutsXml,
                 [this](GDBusConnection* bus, GDBusMethodInvocation* call, const std::string& method, GVariant* args) {
                   answer(bus, call, method, args);
                 }) {}

  std::atomic<bool> refuse_binding{false};
  std::mutex mutex;
  std::map<std::string, std::string> created_with, bound_with;
  std::string session;
  bool ok() const { return service_.ok(); }

  void press(const std::string& in_session, const char* id) {
    g_dbus_connection_emit_signal(service_.connection(), nullptr, "/org/freedesktop/portal/desktop",
                                  "org.freedesktop.portal.GlobalShortcuts", "Activated",
                                  g_variant_new("(ost@a{sv})", in_session.c_str(), id, guint64(1),
                                                g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                                  nullptr);
  }

 private:
  static std::string path_for(GDBusMethodInvocation* call, const char* kind, const char* token) {
    std::string sender = g_dbus_method_invocation_get_sender(call) + 1;
    for (char& c : sender)
      if (c == '.') c = '_';
    return std::string("/org/freedesktop/portal/desktop/") + kind + "/" + sender + "/" + token;
  }

  void answer(GDBusConnection* bus, GDBusMethodInvocation* call, const std::string& method, GVariant* args) {
    g_autoptr(GVariant) options = g_variant_get_child_value(args, method == "CreateSession" ? 0 : 3);
    const gchar* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    const std::string request = path_for(call, "request", token);
    g_dbus_method_invocation_return_value(call, g_variant_new("(o)", request.c_str()));
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    uint32_t code = 0;
    {
      std::lock_guard lock(mutex);
      if (method == "CreateSession") {
        const gchar* session_token = "s";
        g_variant_lookup(options, "session_handle_token", "&s", &session_token);
        session = path_for(call, "session", session_token);
        g_autoptr(GVariant) offered = g_variant_lookup_value(options, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
        created_with = offered ? triggers(offered) : std::map<std::string, std::string>{};
        g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
      } else {
        g_autoptr(GVariant) offered = g_variant_get_child_value(args, 1);
        bound_with = triggers(offered);
        code = refuse_binding ? 2 : 0;
      }
    }
    g_dbus_connection_emit_signal(bus, g_dbus_method_invocation_get_sender(call), request.c_str(),
                                  "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", code, &results), nullptr);
  }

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
      pressed_.notify_all();
    });
  }
  // The presses after waiting up to a second for `count` of them.
  std::vector<ShortcutAction> presses(size_t count) {
    std::unique_lock lock(mutex_);
    pressed_.wait_for(lock, std::chrono::seconds(1), [&] { return presses_.size() >= count; });
    return presses_;
  }

  std::optional<PrivateBus> bus_ = PrivateBus::start();
  FakeShortcutPortal portal_{bus_ ? bus_->address() : ""};
  PortalGlobalShortcuts shortcuts_{std::chrono::milliseconds(1000), bus_ ? bus_->address() : ""};
  std::mutex mutex_;
  std::condition_variable pressed_;
  std::vector<ShortcutAction> presses_;
};

TEST_F(PortalGlobalShortcutsTest, OffersTheShortcutsInBothCallsAndReportsPressesOfItsSessionOnly) {
  ASSERT_TRUE(shortcuts_.bind(ShortcutAction::Shot, Shortcut{kAlt | kShift, "X"}));
  ASSERT_TRUE(shortcuts_.bind(ShortcutAction::Full, Shortcut{kShift, "PrintScreen"}));
  std::string session;
  {
    std::lock_guard lock(portal_.mutex);
    const std::map<std::string, std::string> want = {{"shot", "ALT+SHIFT+x"}, {"full", "SHIFT+Print"}};
    EXPECT_EQ(portal_.created_with, want);  // read from here by Plasma 5.27
    EXPECT_EQ(portal_.bound_with, want);
    session = portal_.session;
  }
  portal_.press("/org/freedesktop/portal/desktop/session/other/x", "shot");  // another program's
  portal_.press(session, "full");
  EXPECT_EQ(presses(1), std::vector<ShortcutAction>{ShortcutAction::Full});

  shortcuts_.stop();
  portal_.press(session, "shot");
  EXPECT_EQ(presses(2), std::vector<ShortcutAction>{ShortcutAction::Full});
}

TEST_F(PortalGlobalShortcutsTest, ARefusalIsAnErrorAndTheSameKeyTwiceIsRefused) {
  portal_.refuse_binding = true;
  auto refused = shortcuts_.bind(ShortcutAction::Shot, Shortcut{kCtrl, "P"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The desktop refused the shortcuts.");

  portal_.refuse_binding = false;
  ASSERT_TRUE(shortcuts_.bind(ShortcutAction::Shot, Shortcut{kCtrl, "P"}));
  auto twice = shortcuts_.bind(ShortcutAction::Full, Shortcut{kCtrl, "P"});
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "The other shortcut has this key.");
}

}  // namespace
}  // namespace kelvo
