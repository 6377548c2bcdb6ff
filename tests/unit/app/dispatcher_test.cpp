/*
 * Sends calls through dispatch_with against a small table and checks the answer each one gets. A
 * call passes the name lookup, then the argument checks, then the editor-window check, and only
 * then reaches its run function, at once or as a background task. Answers collects the replies
 * through the responder, and a counter shows whether a command was reached. The fake platform's
 * threads can hold a background task until the test lets it run.
 */
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/fake/fake_app.h"
#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

using json = nlohmann::json;

// The responder keeps a pointer to this object, so it must stay in place until the last reply has
// come; for a held background task that is after run_tasks.
struct Answers {
  std::vector<CommandReply> got;
  Responder responder() {
    return [this](CommandReply r) { got.push_back(std::move(r)); };
  }
  // Also fails the test unless exactly one reply came, so each use checks that a call is answered
  // once. A reply of another kind yields a marker text that matches no expected error.
  std::string error() const {
    EXPECT_EQ(got.size(), 1u);
    if (got.size() != 1 || !std::holds_alternative<CommandError>(got[0])) return "<no error>";
    return std::get<CommandError>(got[0]).text;
  }
  json value() const {
    EXPECT_EQ(got.size(), 1u);
    if (got.size() != 1 || !std::holds_alternative<nlohmann::ordered_json>(got[0])) return "<no value>";
    // The conversion to json sorts the keys, so comparisons do not depend on their order.
    return std::get<nlohmann::ordered_json>(got[0]);
  }
};

CommandCall call(std::string name, json args = json::object(), std::string window = "main") {
  return CommandCall{std::move(name), std::move(window), std::move(args), std::nullopt};
}

// A small table shaped like the real rows: a boolean argument, an editor-only command with
// an argument, a settings argument, a background command and one that throws.
struct Dispatcher : ::testing::Test {
  FakeApp f;
  CommandTable table;
  Answers answers;
  // Counts runs of pause_hotkeys and remember_selection; the other rows leave it alone.
  int ran = 0;

  Dispatcher() {
    table.add({.name = "pause_hotkeys", .args = {{"on", ArgKind::boolean}}, .run = [this](Request& r) -> CommandReply {
                 ++ran;
                 return json(r.flag("on"));
               }});
    table.add({.name = "remember_selection",
               .args = {{"selection", ArgKind::any}},
               .editor_only = true,
               .run = [this](Request& r) -> CommandReply {
                 ++ran;
                 return json{{"editor", *r.editor}, {"selection", r.value("selection")}};
               }});
    table.add({.name = "save_settings", .args = {{"new", ArgKind::settings}}, .run = [](Request& r) -> CommandReply {
                 return json(r.settings("new").shotKey);
               }});
    table.add({.name = "shot_pixels", .runs_on = RunsOn::background, .editor_only = true,
               .run = [](Request& r) -> CommandReply { return RawBytes{{uint8_t(*r.editor)}}; }});
    table.add({.name = "explode", .run = [](Request&) -> CommandReply { throw std::runtime_error("boom"); }});
  }

  void send(CommandCall c) { dispatch_with(table, f.app, std::move(c), answers.responder()); }
};

TEST_F(Dispatcher, UnknownNameIsAnsweredAndNothingRuns) {
  // Differs from the row's name only in its capital P, so names are matched by exact case.
  send(call("Pause_hotkeys", {{"on", true}}));
  EXPECT_EQ(answers.error(), "Command Pause_hotkeys not found");
  EXPECT_EQ(ran, 0);
}

TEST_F(Dispatcher, AnUnknownNameThatIsNoUtf8IsAnsweredWithValidText) {
  // Each of the three leading bytes is invalid in UTF-8 and becomes its own U+FFFD, the bytes EF
  // BF BD. Left raw, they would make dump throw.
  send(call("\xFF\xC0\xAFname"));
  EXPECT_EQ(answers.error(), "Command \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDname not found");
  // Every road writes the answer into JSON or a message string; neither takes anything else.
  EXPECT_NO_THROW((void)json(answers.error()).dump());
}

TEST_F(Dispatcher, ArgumentErrorsComeBeforeTheCommandRuns) {
  struct Case {
    const char* what;
    CommandCall call;
    const char* text;
  } cases[] = {
      {"missing key", call("pause_hotkeys", json::object()), "command pause_hotkeys missing required key on"},
      {"text for a boolean", call("pause_hotkeys", {{"on", "yes"}}),
       "invalid args `on` for command `pause_hotkeys`: expected a boolean, found a string"},
      {"null for a boolean", call("pause_hotkeys", {{"on", nullptr}}),
       "invalid args `on` for command `pause_hotkeys`: expected a boolean, found null"},
      {"arguments not an object", call("pause_hotkeys", json::array({true})),
       "command pause_hotkeys missing required key on"},
      {"settings not an object", call("save_settings", {{"new", json::array()}}),
       "invalid args `new` for command `save_settings`: expected struct Settings, found an array"},
      {"settings field of the wrong type", call("save_settings", {{"new", {{"quality", 300}}}}),
       "invalid args `new` for command `save_settings`: `quality`: expected an integer from 0 to 255, found 300"},
      {"missing argument before the editor check", call("remember_selection", json::object(), "main"),
       "command remember_selection missing required key selection"},
  };
  // The call without a selection comes from main, which is no editor window either, so its text
  // shows which check comes first. The quality of 300 lies just outside what one byte holds.
  for (auto& c : cases) {
    Answers got;
    dispatch_with(table, f.app, c.call, got.responder());
    EXPECT_EQ(got.error(), c.text) << c.what;
  }
  EXPECT_EQ(ran, 0);
}

TEST_F(Dispatcher, ExtraKeysAreIgnoredAndTheValueIsAnswered) {
  send(call("pause_hotkeys", {{"on", false}, {"other", 1}}));
  EXPECT_EQ(answers.value(), json(false));
}

TEST_F(Dispatcher, SettingsArgumentTakesDefaultsForAbsentFields) {
  send(call("save_settings", {{"new", {{"quality", 50}}}}));
  EXPECT_EQ(answers.value(), json("Alt+Shift+X")) << (answers.got.empty() ? "" : std::get<CommandError>(answers.got[0]).text);
}

TEST_F(Dispatcher, EditorOnlyCommandsRefuseOtherWindows) {
  // The part after overlay- must be a number that fits: nothing, letters and -1 are refused, as is
  // 18446744073709551616, which is 2^64 and one too large for 64 bits.
  for (const char* label : {"main", "about", "overlay-", "overlay-x", "overlay--1", "overlay-18446744073709551616"}) {
    Answers got;
    dispatch_with(table, f.app, call("remember_selection", {{"selection", 1}}, label), got.responder());
    EXPECT_EQ(got.error(), "Not an editor window.") << label;
  }
  EXPECT_EQ(ran, 0);
  // A leading plus sign is accepted: overlay-+2 is editor 2.
  send(call("remember_selection", {{"selection", {{"shape", "rect"}}}}, "overlay-+2"));
  EXPECT_EQ(answers.value(), (json{{"editor", 2}, {"selection", {{"shape", "rect"}}}}));
}

TEST_F(Dispatcher, BackgroundCommandsAnswerFromTheirTask) {
  f.platform.threads.hold_tasks = true;
  send(call("shot_pixels", json::object(), "overlay-3"));
  // Nothing may be answered while the task is held. After run_tasks the reply is the editor number
  // from overlay-3, as the single byte 3.
  EXPECT_TRUE(answers.got.empty());
  f.platform.threads.run_tasks();
  ASSERT_EQ(answers.got.size(), 1u);
  EXPECT_EQ(std::get<RawBytes>(answers.got[0]).bytes, std::vector<uint8_t>{3});
}

TEST_F(Dispatcher, AThrowingCommandIsAnsweredOnceAndRecorded) {
  testing::TempFolder tmp;
  {
    // Points the crash log into tmp for this call only; the scope ends before the log is read.
    testing::ScopedStateHome crash_log_here(tmp.path());
    send(call("explode"));
  }
  EXPECT_EQ(answers.error(), "Command explode failed: boom");
  std::string text = testing::read_file(testing::crash_log_in(tmp.path()));
  EXPECT_TRUE(text.starts_with("panicked at app/dispatcher.cpp:")) << text;
  EXPECT_TRUE(text.ends_with(":\nboom\n")) << text;
}

TEST(CommandTable, ANameCanBeAddedOnlyOnce) {
  CommandTable table;
  table.add({.name = "show_about", .run = [](Request&) -> CommandReply { return json(nullptr); }});
  EXPECT_THROW(table.add({.name = "show_about", .run = {}}), std::logic_error);
}

}  // namespace
}  // namespace kelvo
