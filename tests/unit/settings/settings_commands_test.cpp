// The settings and shortcut rows of the real command table, driven as a page drives them.
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "app/dispatcher.h"
#include "platform/fake/fake_app.h"
#include "settings/current_settings.h"

namespace kelvo {
namespace {

using json = nlohmann::json;

// Replies come through a callback and are gathered in a vector, so a command that answers twice or
// not at all fails here. The vector is local, so the reply must arrive before dispatch returns.
// With no reply the caller gets an error value, on which std::get for JSON throws.
CommandReply send(App& app, std::string name, json args) {
  std::vector<CommandReply> got;
  dispatch(app, CommandCall{std::move(name), "main", std::move(args), std::nullopt},
           [&](CommandReply r) { got.push_back(std::move(r)); });
  EXPECT_EQ(got.size(), 1u);
  return got.empty() ? CommandReply{CommandError{"no answer"}} : got.front();
}

TEST(SettingsCommands, PauseRecordChangeAndReadBack) {
  FakeApp f;
  f.platform.folders.pictures = "/home/u/Pictures";
  Settings start;
  // Differs from the default Alt+Shift+X, so the save below can tell a default from a kept live
  // value.
  start.shotKey = "Ctrl+Alt+S";
  (void)f.app.shared.settings.with_locked([&](Settings& s) { s = start; });

  EXPECT_EQ(std::get<nlohmann::ordered_json>(send(f.app, "pause_hotkeys", {{"on", true}})), json(nullptr));
  EXPECT_TRUE(f.platform.hotkeys.registered().empty());
  EXPECT_EQ(std::get<nlohmann::ordered_json>(send(f.app, "pause_hotkeys", {{"on", false}})), json(nullptr));
  // Both shortcuts are enabled by default, so lifting the pause registers two.
  EXPECT_EQ(f.platform.hotkeys.registered().size(), 2u);

  // A record without shotKey takes the default text, not the live one.
  auto saved = send(f.app, "save_settings", {{"new", {{"quality", 55}}}});
  // The streamed message is evaluated only when the check fails, so its std::get never meets a
  // variant that holds JSON.
  ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(saved)) << std::get<CommandError>(saved).text;
  EXPECT_EQ(std::get<nlohmann::ordered_json>(saved)["settings"]["shotKey"], "Alt+Shift+X");
  EXPECT_EQ(current_settings(f.app.shared).shotKey, "Alt+Shift+X");

  EXPECT_EQ(std::get<nlohmann::ordered_json>(send(f.app, "set_autostart", {{"on", true}})), json(nullptr));
  auto state = std::get<nlohmann::ordered_json>(send(f.app, "get_state", json::object()));
  EXPECT_EQ(state["autostart"], true);
  // Read back through a second command, so the saved record must have become the live one, not
  // just been echoed in the reply.
  EXPECT_EQ(state["settings"]["quality"], 55);
  EXPECT_EQ(state["version"], "0.1.0");

  f.platform.autostart.error = "no session";
  EXPECT_EQ(std::get<CommandError>(send(f.app, "set_autostart", {{"on", false}})).text, "no session");
}

TEST(SettingsCommands, ShortcutTakenSaysWhetherAnotherProgramHoldsTheKeysAndBindsNothing) {
  FakeApp f;
  f.platform.hotkeys.held_by_others = {{kAlt | kShift, "X"}};
  (void)send(f.app, "pause_hotkeys", {{"on", true}});
  // The first two texts name the same held keys, whatever their case and order. Ctrl+Shift+S is
  // free, and "Shift+", which names no key, answers false rather than an error.
  for (auto [text, taken] : std::initializer_list<std::pair<const char*, bool>>{
           {"Alt+Shift+X", true}, {"shift+alt+x", true}, {"Ctrl+Shift+S", false}, {"Shift+", false}}) {
    EXPECT_EQ(std::get<nlohmann::ordered_json>(send(f.app, "shortcut_taken", {{"text", text}})), json(taken)) << text;
  }
  // The pause above left nothing registered, so a binding left behind by one of the queries would
  // show here.
  EXPECT_TRUE(f.platform.hotkeys.registered().empty());
}

TEST(SettingsCommands, SettingUpDesktopShortcutsWritesThemAndAnswersTheNewReport) {
  FakeApp f;
  // The state report fails with "unknown path" when both the folder setting and the Pictures
  // folder are empty.
  f.platform.folders.pictures = "/home/u/Pictures";
  // Written starts out false, so the true expected further down must come from the second,
  // successful call.
  f.platform.hotkeys.setup = {"gnome", false, {}};
  f.platform.hotkeys.write_error = "GNOME's keyboard settings could not be changed.";
  auto refused = send(f.app, "set_up_desktop_shortcuts", json::object());
  ASSERT_TRUE(std::holds_alternative<CommandError>(refused));
  EXPECT_EQ(std::get<CommandError>(refused).text, "GNOME's keyboard settings could not be changed.");

  f.platform.hotkeys.write_error.reset();
  auto answer = send(f.app, "set_up_desktop_shortcuts", json::object());
  ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(answer)) << std::get<CommandError>(answer).text;
  const auto& report = std::get<nlohmann::ordered_json>(answer);
  EXPECT_EQ(report["desktopShortcuts"]["desktop"], "gnome");
  EXPECT_EQ(report["desktopShortcuts"]["written"], true);
  // The shortcuts were bound again, so the service writes them where they now go.
  EXPECT_EQ(f.platform.hotkeys.registered().size(), 2u);
  EXPECT_EQ(report["shotOk"], true);
}

TEST(SettingsCommands, AllowingScreenshotsAsksTheDesktopAndTheReportFollows) {
  FakeApp f;
  f.platform.folders.pictures = "/home/u/Pictures";
  // Where the desktop asks nothing, there is nothing to allow.
  EXPECT_EQ(std::get<nlohmann::ordered_json>(send(f.app, "allow_screenshots", json::object())), json(true));
  EXPECT_EQ(std::get<nlohmann::ordered_json>(send(f.app, "get_state", json::object()))["screenshotPermission"], "");

  // Until this pointer is set the app has no permission service, which is why the report gave an
  // empty text above.
  f.app.services.screenshot_permission = &f.platform.screenshot_permission;
  EXPECT_EQ(std::get<nlohmann::ordered_json>(send(f.app, "get_state", json::object()))["screenshotPermission"],
            "unasked");
  f.platform.screenshot_permission.user_allows = false;
  // A refusal by the user is an ordinary false; only a failure to ask becomes a CommandError.
  EXPECT_EQ(std::get<nlohmann::ordered_json>(send(f.app, "allow_screenshots", json::object())), json(false));
  EXPECT_EQ(std::get<nlohmann::ordered_json>(send(f.app, "get_state", json::object()))["screenshotPermission"],
            "refused");
  // An earlier refusal is not final: the next call asks again and can be granted.
  f.platform.screenshot_permission.user_allows = true;
  EXPECT_EQ(std::get<nlohmann::ordered_json>(send(f.app, "allow_screenshots", json::object())), json(true));
  EXPECT_EQ(std::get<nlohmann::ordered_json>(send(f.app, "get_state", json::object()))["screenshotPermission"],
            "granted");
  // One ask was refused and one granted. Reading the state must not ask, or the count would be
  // higher.
  EXPECT_EQ(f.platform.screenshot_permission.asks, 2);

  // Permission is already granted here, yet the command still reaches the service and passes on
  // its error.
  f.platform.screenshot_permission.ask_error = "The desktop did not answer in time.";
  auto failed = send(f.app, "allow_screenshots", json::object());
  ASSERT_TRUE(std::holds_alternative<CommandError>(failed));
  EXPECT_EQ(std::get<CommandError>(failed).text, "The desktop did not answer in time.");
}

}  // namespace
}  // namespace kelvo
