/*
 * One test takes PortalScreenshotPermission from not asked through refused to granted, against two
 * fake services on a private bus. Both services share one table of answers under one mutex:
 * Screenshot writes it, Lookup reads it and DeletePermission erases from it. A stored answer is
 * given without consulting the user, so ask() can only turn a refusal into a grant if the old
 * answer is deleted first.
 */
#include "platform/portal/portal_screenshot_permission.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "tests/support/private_bus.h"
#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

using testing_support::FakeBusService;
using testing_support::PrivateBus;
namespace fs = std::filesystem;

constexpr const char* kStoreXml = R"xml(<node><interface name="org.freedesktop.impl.portal.PermissionStore">
  <method name="Lookup"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{sas}" direction="out"/><arg type="v" direction="out"/></method>
  <method name="DeletePermission"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/></method></interface></node>)xml";
constexpr const char* kScreenshotXml = R"xml(<node><interface name="org.freedesktop.portal.Screenshot">
  <method name="Screenshot"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
    <arg type="o" direction="out"/></method></interface></node>)xml";

// The desktop's permission store, with the screenshot answers by application id (none: no
// entry at all), and a portal whose Screenshot grants and records the answer when the user allows.
class FakeDesktop {
 public:
  explicit FakeDesktop(const std::string& address, fs::path folder)
      : folder_(std::move(folder)),
        store_(address, "org.freedesktop.impl.portal.PermissionStore", "/org/freedesktop/impl/portal/PermissionStore",
               kStoreXml,
               [this](GDBusConnection*, GDBusMethodInvocation* call, const std::string& method, GVariant* args) {
                 store_call(call, method, args);
               }),
        portal_(address, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kScreenshotXml,
                [this](GDBusConnection* bus, GDBusMethodInvocation* call, const std::string&, GVariant* args) {
                  screenshot(bus, call, args);
                }) {}

  std::mutex mutex;
  // Without a value, Lookup fails with NotFound. An empty map is a different state, reached when
  // the last answer is deleted: Lookup then succeeds with an empty table.
  std::optional<std::map<std::string, std::string>> answers;
  // Consulted only while no answer is stored.
  std::atomic<bool> user_allows{true};
  bool ok() const { return store_.ok() && portal_.ok(); }
  fs::path picture() const { return folder_ / "asked.png"; }

 private:
  void store_call(GDBusMethodInvocation* call, const std::string& method, GVariant* args) {
    std::lock_guard lock(mutex);
    if (method == "DeletePermission") {
      const gchar* app = nullptr;
      // The null pointers skip the first two strings; app is borrowed from args and must not be
      // freed.
      g_variant_get(args, "(&s&s&s)", nullptr, nullptr, &app);
      // Erasing an id that is not there changes nothing, and the caller gets the same successful
      // reply.
      if (answers) answers->erase(app);
      g_dbus_method_invocation_return_value(call, nullptr);
      return;
    }
    if (!answers) {
      g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.portal.Error.NotFound", "No entry for screenshot");
      return;
    }
    GVariantBuilder table;
    g_variant_builder_init(&table, G_VARIANT_TYPE("a{sas}"));
    for (auto& [app, answer] : *answers) {
      // The ^as format reads strings up to a null pointer, so the array needs its terminator. Each
      // application gets a list with a single answer.
      const gchar* list[] = {answer.c_str(), nullptr};
      g_variant_builder_add(&table, "{s^as}", app.c_str(), list);
    }
    // Passing the builder's address ends the builder and puts its table into the reply. The byte
    // fills the second result, which has to be a variant.
    g_dbus_method_invocation_return_value(call, g_variant_new("(a{sas}v)", &table, g_variant_new_byte(0)));
  }

  void screenshot(GDBusConnection* bus, GDBusMethodInvocation* call, GVariant* args) {
    g_autoptr(GVariant) options = g_variant_get_child_value(args, 1);
    const gchar* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    std::string sender = g_dbus_method_invocation_get_sender(call) + 1;
    for (char& c : sender)
      if (c == '.') c = '_';
    // The path follows the portal convention: caller ":1.7" with token "k3" gives
    // .../request/1_7/k3.
    const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    g_dbus_method_invocation_return_value(call, g_variant_new("(o)", handle.c_str()));
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    // The outcome starts as a refusal; only an allowed request changes it to 0 and adds a file
    // address.
    uint32_t code = 2;
    {
      std::lock_guard lock(mutex);
      // A stored answer is given without asking the user.
      std::string stored = answers && answers->contains("") ? answers->at("") : "";
      // A stored "no" wins even when user_allows is true, so a refusal lasts until it is deleted.
      const bool allowed = stored.empty() ? user_allows.load() : stored == "yes";
      // A fresh decision is remembered, and the table is created if there was none, so the next
      // request no longer depends on user_allows.
      if (stored.empty()) {
        if (!answers) answers.emplace();
        (*answers)[""] = allowed ? "yes" : "no";
      }
      if (allowed) {
        code = 0;
        // The temporary stream is closed at the end of this statement, so the picture is complete
        // before its address is sent.
        std::ofstream(picture()) << "picture";
        g_autofree gchar* uri = g_filename_to_uri(picture().c_str(), nullptr, nullptr);
        g_variant_builder_add(&results, "{sv}", "uri", g_variant_new_string(uri));
      }
    }
    g_dbus_connection_emit_signal(bus, g_dbus_method_invocation_get_sender(call), handle.c_str(),
                                  "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", code, &results), nullptr);
  }

  fs::path folder_;
  // Both services come after the mutex and the answers their callbacks use, so they are built
  // later and destroyed earlier.
  FakeBusService store_;
  FakeBusService portal_;
};

TEST(PortalScreenshotPermission, ReadsTheStoredAnswerAndAsksAgainAfterARefusal) {
  auto bus = PrivateBus::start();
  if (!bus) GTEST_SKIP() << "dbus-daemon is not installed";
  testing::TempFolder temp;
  FakeDesktop desktop(bus->address(), temp.path());
  ASSERT_TRUE(desktop.ok());
  // The client is given two application ids, and an answer stored under either one has to be
  // found.
  PortalScreenshotPermission permission({"", "com.maelwick.kelvo"}, std::chrono::milliseconds(1000), bus->address());
  using State = ScreenshotPermission::State;

  EXPECT_EQ(permission.state(), State::NotAsked);  // no entry in the store yet
  desktop.user_allows = false;
  // The stored answer is now "no", which state() reads back through Lookup.
  EXPECT_EQ(permission.ask(), false);
  EXPECT_EQ(permission.state(), State::Refused);

  // Asking again forgets the refusal, so the user is asked, and the picture is not kept.
  desktop.user_allows = true;
  EXPECT_EQ(permission.ask(), true);
  EXPECT_EQ(permission.state(), State::Granted);
  EXPECT_FALSE(fs::exists(desktop.picture()));

  {
    // The lock is needed because the bus callbacks use the same map. The new table has an entry
    // for the second id alone, so a lookup that stopped at the first id would miss it.
    std::lock_guard lock(desktop.mutex);
    desktop.answers = std::map<std::string, std::string>{{"com.maelwick.kelvo", "yes"}};
  }
  EXPECT_EQ(permission.state(), State::Granted);  // known by the program's id
}

}  // namespace
}  // namespace kelvo
