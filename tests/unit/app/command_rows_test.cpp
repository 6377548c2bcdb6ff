// The program's own table: every command the pages use, with the thread it runs on, the
// editor-only guard and the arguments read before it runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/command_table.h"

namespace kelvo {
namespace {

// What one row must look like. The args are compared by position, so their order counts as well as
// their keys and kinds.
struct Expected {
  const char* name;
  RunsOn runs_on;
  bool editor_only;
  std::vector<std::pair<const char*, ArgKind>> args;
};

constexpr auto main_thread = RunsOn::main_thread;
constexpr auto background = RunsOn::background;

// A command added, removed or changed in the program's table must be changed here too, or the test
// fails. copy_shot and save_shot run in the background yet are open to other windows, unlike
// copy_area and pin_shot.
const Expected kRows[] = {
    {"get_state", main_thread, false, {}},
    {"save_settings", main_thread, false, {{"new", ArgKind::settings}}},
    {"set_autostart", main_thread, false, {{"on", ArgKind::boolean}}},
    {"pause_hotkeys", main_thread, false, {{"on", ArgKind::boolean}}},
    {"shortcut_taken", main_thread, false, {{"text", ArgKind::text}}},
    {"set_up_desktop_shortcuts", main_thread, false, {}},
    {"allow_screenshots", background, false, {}},
    {"take_shot", main_thread, false, {}},
    {"show_about", main_thread, false, {}},
    {"open_link", main_thread, false, {{"which", ArgKind::text}}},
    {"pick_folder", background, false, {}},
    {"open_folder", main_thread, false, {}},
    {"hide_window", main_thread, false, {}},
    {"shot_info", main_thread, true, {}},
    {"shot_pixels", background, true, {}},
    {"overlay_ready", main_thread, true, {}},
    {"close_overlays", main_thread, false, {}},
    {"remember_selection", main_thread, true, {{"selection", ArgKind::selection}}},
    {"copy_shot", background, false, {}},
    {"copy_area", background, true, {{"area", ArgKind::any}}},
    {"prepare_area", background, true, {{"area", ArgKind::any}}},
    {"pin_shot", background, true, {}},
    {"save_shot", background, false, {}},
};

TEST(CommandRows, TheTableHoldsTheTwentyTwoCommandsAsThePagesUseThem) {
  const CommandTable& table = command_table();
  std::vector<std::string> names = table.names();
  // Together with the lookups below, equal counts rule out a row that is in the table but not in
  // kRows, as the names in kRows are all different.
  EXPECT_EQ(names.size(), std::size(kRows));
  for (const Expected& e : kRows) {
    const CommandRow* row = table.find(e.name);
    // Stops the test here, since the checks below dereference row.
    ASSERT_NE(row, nullptr) << e.name;
    EXPECT_EQ(row->runs_on, e.runs_on) << e.name;
    EXPECT_EQ(row->editor_only, e.editor_only) << e.name;
    // The sizes must match before the loop indexes row->args by the length of e.args; a shorter
    // row would be read past its end.
    ASSERT_EQ(row->args.size(), e.args.size()) << e.name;
    for (std::size_t i = 0; i < e.args.size(); ++i) {
      EXPECT_EQ(row->args[i].key, e.args[i].first) << e.name;
      EXPECT_EQ(row->args[i].kind, e.args[i].second) << e.name;
    }
    EXPECT_TRUE(row->run) << e.name;
  }
}

}  // namespace
}  // namespace kelvo
