/*
 * Drives the window, link and folder commands through the real dispatcher, with a fake platform in
 * place of the desktop. Each test prepares the fake's windows, folders, opener or dialog answers,
 * sends a command by name and then compares the reply with what the fake recorded. A command that
 * has nothing to tell answers with a JSON null, and a failure's text reaches the caller unchanged.
 */
#include "app/window_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/dispatcher.h"
#include "platform/fake/fake_app.h"
#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// The main window starts visible and the about window is merely present. The pictures folder lies
// inside the temporary folder, so a default save folder made by a test goes away with it.
struct WindowCommands : ::testing::Test {
  FakeApp f;
  testing::TempFolder tmp;
  fs::path dir = tmp.path();

  WindowCommands() {
    f.platform.windows.windows["main"].visible = true;
    f.platform.windows.windows["about"];
    f.platform.folders.pictures = (dir / "Pictures").string();
  }

  // Expects exactly one reply, given before dispatch returns: the callback writes to a local
  // vector that is gone afterwards. With no reply it hands back an error, so the test fails
  // without reading an empty vector.
  CommandReply send(std::string name, json args = json::object(), std::string window = "main") {
    std::vector<CommandReply> got;
    dispatch(f.app, CommandCall{name, window, args, std::nullopt}, [&](CommandReply r) { got.push_back(std::move(r)); });
    EXPECT_EQ(got.size(), 1u) << name;
    return got.empty() ? CommandReply{CommandError{"<none>"}} : got[0];
  }
  static std::string error(const CommandReply& r) {
    // The placeholder text makes a comparison fail readably where std::get would throw on the
    // wrong kind of reply.
    return std::holds_alternative<CommandError>(r) ? std::get<CommandError>(r).text : "<not an error>";
  }
  static json value(const CommandReply& r) {
    // Converting to plain json lets replies compare without regard to the order of keys.
    return std::holds_alternative<nlohmann::ordered_json>(r) ? json(std::get<nlohmann::ordered_json>(r)) : json("<not a value>");
  }
};

TEST_F(WindowCommands, ShowAboutCentresShowsAndFocusesOnlyTheAboutWindow) {
  auto& w = f.platform.windows;
  w.window("about").visible = true;  // already shown after the user dragged it away
  EXPECT_EQ(value(send("show_about")), json(nullptr));
  // The order matters here as well as the set: the window is centred before it is shown, and
  // focused last.
  EXPECT_EQ(w.operations, (std::vector<std::string>{"center about", "show about", "focus about"}));
  EXPECT_TRUE(w.window("main").visible);
  EXPECT_EQ(w.window("main").focus_count, 0);
}

TEST_F(WindowCommands, ShowAboutWithoutTheWindowDoesNothing) {
  f.platform.windows.windows.erase("about");
  EXPECT_EQ(value(send("show_about")), json(nullptr));
  EXPECT_TRUE(f.platform.windows.operations.empty());
}

TEST_F(WindowCommands, HideWindowHidesOnlyTheCaller) {
  f.platform.windows.window("about").visible = true;
  EXPECT_EQ(value(send("hide_window", json::object(), "about")), json(nullptr));
  EXPECT_FALSE(f.platform.windows.window("about").visible);
  EXPECT_TRUE(f.platform.windows.window("main").visible);
}

// Names are compared with their case, so "Help" is as unknown as an empty name, and both open the
// site's front page.
TEST_F(WindowCommands, OpenLinkChoosesThePageByExactName) {
  const std::string site = "https://maelwick.example";
  struct {
    const char* which;
    std::string address;
  } cases[] = {{"help", site + "/kelvo-help.html"}, {"terms", site + "/terms.html"}, {"site", site},
               {"Help", site},  {"", site}};
  for (auto& c : cases) {
    // Cleared for each case, so the comparison below sees one opening and not those of earlier
    // cases.
    f.platform.opener.opened.clear();
    EXPECT_EQ(value(send("open_link", {{"which", c.which}})), json(nullptr)) << c.which;
    EXPECT_EQ(f.platform.opener.opened, std::vector<std::string>{"uri " + c.address}) << c.which;
  }
  f.platform.opener.error = "No application is registered for this address";
  EXPECT_EQ(error(send("open_link", {{"which", "help"}})), "No application is registered for this address");
}

TEST_F(WindowCommands, OpenFolderCreatesTheDefaultFolderAndOpensIt) {
  std::string kelvo = (dir / "Pictures" / "Kelvo").string();
  EXPECT_EQ(value(send("open_folder")), json(nullptr));
  EXPECT_TRUE(fs::is_directory(kelvo));
  EXPECT_EQ(f.platform.opener.opened, std::vector<std::string>{"folder " + kelvo});

  f.platform.opener.error = "Could not open the file manager";
  EXPECT_EQ(error(send("open_folder")), "Could not open the file manager");
}

TEST_F(WindowCommands, OpenFolderPassesFolderErrorsOnAndOpensNothing) {
  // Without a pictures folder there is no default to build the save folder from, so the command
  // fails before it creates anything.
  f.platform.folders.pictures.reset();
  EXPECT_EQ(error(send("open_folder")), "unknown path");

  std::ofstream(dir / "file") << "x";
  // A path below a regular file cannot be created even by root, which makes this failure
  // independent of the user running the tests.
  std::string below_a_file = (dir / "file" / "shots").string();
  ASSERT_TRUE(f.app.shared.settings.with_locked([&](Settings& s) { s.folder = below_a_file; }));
  EXPECT_EQ(error(send("open_folder")), "Cannot create " + below_a_file + ": Not a directory");
  EXPECT_TRUE(f.platform.opener.opened.empty());
}

TEST_F(WindowCommands, PickFolderAnswersThePathNullOrTheFailure) {
  // One answer for each call, in order: a chosen path, a dialog closed without a choice, and a
  // failure.
  f.platform.dialogs.answers = {std::optional<std::string>{"/home/u/Shots"}, std::optional<std::string>{},
                                Result<std::optional<std::string>>{fail("The choice is not a local folder")}};
  EXPECT_EQ(value(send("pick_folder")), json("/home/u/Shots"));
  EXPECT_EQ(value(send("pick_folder")), json(nullptr));
  EXPECT_EQ(error(send("pick_folder")), "The choice is not a local folder");
  // Picking only reports the choice; the save folder in the settings is left as it was.
  EXPECT_EQ(f.app.shared.settings.with_locked([](Settings& s) { return s.folder; }).value(), "");
}

TEST_F(WindowCommands, PickFolderOpensInTheCurrentSaveFolder) {
  // Both dialogs are dismissed, since only the folder they start in matters. It is the default
  // below the pictures folder until the settings name another.
  f.platform.dialogs.answers = {std::optional<std::string>{}, std::optional<std::string>{}};
  f.platform.folders.pictures = "/home/u/Pictures";
  send("pick_folder");
  EXPECT_EQ(f.platform.dialogs.folder_start, "/home/u/Pictures/Kelvo");
  f.app.shared.settings.with_locked([&](Settings& s) { s.folder = "/srv/shots"; });
  send("pick_folder");
  EXPECT_EQ(f.platform.dialogs.folder_start, "/srv/shots");
}

TEST_F(WindowCommands, AnUnknownNameIsNotFound) {
  EXPECT_EQ(error(send("no_such_command")), "Command no_such_command not found");
}

}  // namespace
}  // namespace kelvo
