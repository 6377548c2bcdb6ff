/*
 * Switches starting at log-in on and off in a temporary configuration folder and checks both the
 * answers and the desktop entry left on disk. The fixture reads and writes that entry directly, so
 * a test can see what enable() wrote or put its own text there and ask is_enabled() about it.
 * Paths are also run through desktop_exec alone, to pin down how they are quoted. Failures are
 * expected as error texts in the result.
 */
#include "platform/xdg/xdg_autostart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

class XdgAutostartTest : public ::testing::Test {
 protected:
  std::string entry_text() { return testing::read_file(dir_ / "autostart" / "com.maelwick.kelvo.desktop"); }
  // Creates the file but not its folder, so enable() has to run first to make "autostart".
  void write_entry(const std::string& text) {
    std::ofstream(dir_ / "autostart" / "com.maelwick.kelvo.desktop") << text;
  }

  testing::TempFolder temp_;
  // Refers to the path held by temp_, so it has to be declared after it: members are initialised
  // in declaration order.
  const fs::path& dir_ = temp_.path();
};

TEST_F(XdgAutostartTest, EnableWritesAnEntryThatStartsHiddenAndDisableRemovesIt) {
  XdgAutostart autostart(dir_.string(), "/opt/kelvo/bin/kelvo");
  EXPECT_EQ(autostart.is_enabled(), false);  // no entry yet: off, not an error

  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(autostart.is_enabled(), true);
  std::string text = entry_text();
  // rfind with position 0 matches only at the very start, so the group header must be the first
  // line.
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=/opt/kelvo/bin/kelvo --hidden\n"), std::string::npos) << text;
  // Session settings that list what starts at log-in show it with the program's icon.
  EXPECT_NE(text.find("\nIcon=com.maelwick.kelvo\n"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(dir_ / "autostart" / "com.maelwick.kelvo.desktop.new"));

  ASSERT_TRUE(autostart.enable());  // twice is fine
  ASSERT_TRUE(autostart.disable());
  EXPECT_EQ(autostart.is_enabled(), false);
  EXPECT_TRUE(autostart.disable());  // already off
}

TEST_F(XdgAutostartTest, AnEntryHiddenOrSwitchedOffByTheDesktopCountsAsOff) {
  XdgAutostart autostart(dir_.string(), "/usr/bin/kelvo");
  ASSERT_TRUE(autostart.enable());
  struct Case {
    const char* text;
    bool on;
  };
  // Spaces around the equals sign are accepted, and a key counts only inside the [Desktop Entry]
  // group.
  for (auto [text, on] : std::initializer_list<Case>{
           {"[Desktop Entry]\nExec=kelvo --hidden\n", true},
           {"[Desktop Entry]\nExec=kelvo --hidden\nHidden=true\n", false},
           {"[Desktop Entry]\nExec=kelvo --hidden\nHidden=false\n", true},
           {"[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n", false},
           {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
           {"[Desktop Entry]\nExec=kelvo\n[Desktop Action x]\nHidden=true\n", true},  // another group
       }) {
    write_entry(text);
    EXPECT_EQ(autostart.is_enabled(), on) << text;
  }
}

TEST(DesktopExec, QuotesAndEscapesUnusualProgramPaths) {
  EXPECT_EQ(desktop_exec("/usr/bin/kelvo", "--hidden"), "/usr/bin/kelvo --hidden");
  EXPECT_EQ(desktop_exec("/home/a b/kelvo", "--hidden"), "\"/home/a b/kelvo\" --hidden");
  // $ and " are escaped inside the quotes; the backslash of that escape is doubled once more
  // because the Exec value is itself an escaped string.
  EXPECT_EQ(desktop_exec("/x/$HOME\"/k", "--hidden"), "\"/x/\\\\$HOME\\\\\"/k\" --hidden");
  // A percent sign starts a field code in Exec, so a literal one is doubled; it does not call for
  // quotes.
  EXPECT_EQ(desktop_exec("/x/100%/kelvo", "--hidden"), "/x/100%%/kelvo --hidden");
}

TEST_F(XdgAutostartTest, FailuresComeBackAsTexts) {
  // A plain file in the folder's place makes creating "autostart" below it fail whatever the
  // user's permissions.
  std::ofstream(dir_ / "file") << "not a folder";
  XdgAutostart blocked((dir_ / "file").string(), "/usr/bin/kelvo");
  auto enabled = blocked.enable();
  ASSERT_FALSE(enabled);
  EXPECT_EQ(enabled.error().rfind("Cannot create " + (dir_ / "file" / "autostart").string() + ": ", 0), 0u)
      << enabled.error();

  // Without a configuration folder is_enabled() gives an error, unlike a missing entry, which is a
  // plain false.
  XdgAutostart nowhere(std::nullopt, "/usr/bin/kelvo");
  EXPECT_EQ(nowhere.enable().error(), "unknown path");
  EXPECT_EQ(nowhere.is_enabled().error(), "unknown path");
}

}  // namespace
}  // namespace kelvo
