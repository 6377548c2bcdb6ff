#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/fake/fake_services.h"
#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

using testing::read_file;

struct SettingsFile : ::testing::Test {
  testing::TempFolder tmp;
  fs::path dir = tmp.path();
  FakeKnownFolders folders;
  fs::path file = dir / "config" / "com.maelwick.kelvo" / "settings.json";

  SettingsFile() { folders.config = (dir / "config").string(); }

  void put(const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
};

Settings with(auto change) {
  Settings s;
  change(s);
  return s;
}

TEST_F(SettingsFile, LoadingTakesTheFileOrElseEveryDefault) {
  const Settings defaults;
  struct {
    const char* what;
    std::string text;
    Settings expected;
  } cases[] = {
      {"only quality", R"({"quality": 50})", with([](Settings& s) { s.quality = 50; })},
      {"unknown keys skipped whatever they hold", R"({"theme": {"a": [1, null], "a": 2}, "folder": "D:\\Shots"})",
       with([](Settings& s) { s.folder = "D:\\Shots"; })},
      {"kept as they stand", R"({"format": "bmp", "quality": 5, "shotKey": "Nonsense+"})",
       with([](Settings& s) { s.format = "bmp"; s.quality = 5; s.shotKey = "Nonsense+"; })},
      {"white space after the object", "{\"keepSelection\": true} \t\r\n", with([](Settings& s) { s.keepSelection = true; })},
      {"quality above a byte", R"({"quality": 300, "format": "jpg"})", defaults},
      {"quality with a fraction", R"({"quality": 90.5})", defaults},
      {"negative quality", R"({"quality": -1})", defaults},
      {"null for a boolean", R"({"notifications": null})", defaults},
      {"text for a boolean", R"({"captureCursor": "yes"})", defaults},
      {"number for a text", R"({"folder": 3})", defaults},
      {"key given twice", R"({"quality": 50, "quality": 60})", defaults},
      {"byte-order mark", "\xEF\xBB\xBF{\"quality\": 50}", defaults},
      {"text after the object", R"({"quality": 50} x)", defaults},
      {"second value after the object", R"({"quality": 50} {})", defaults},
      {"not an object", R"([{"quality": 50}])", defaults},
      {"empty file", "", defaults},
      {"broken JSON", R"({"quality": 50)", defaults},
      {"key in another case", R"({"Quality": 50})", defaults},
  };
  for (auto& c : cases) {
    put(c.text);
    EXPECT_EQ(load_settings(folders), c.expected) << c.what;
  }
}

TEST_F(SettingsFile, NoFileOrNoConfigurationFolderGivesTheDefaults) {
  Settings loaded = load_settings(folders);
  EXPECT_EQ(loaded, Settings{});
  EXPECT_EQ(loaded.shotKey, "Alt+Shift+X");
  EXPECT_EQ(loaded.fullKey, "Shift+PrintScreen");
  folders.config.reset();
  EXPECT_EQ(settings_file_path(folders), std::nullopt);
  EXPECT_EQ(load_settings(folders), Settings{});
}

TEST_F(SettingsFile, TheDefaultsAreWrittenAsTwelveLines) {
  ASSERT_TRUE(write_settings(folders, Settings{}));
  EXPECT_EQ(read_file(file),
            "{\n"
            "  \"notifications\": true,\n"
            "  \"keepSelection\": false,\n"
            "  \"captureCursor\": false,\n"
            "  \"folder\": \"\",\n"
            "  \"shotEnabled\": true,\n"
            "  \"shotKey\": \"Alt+Shift+X\",\n"
            "  \"fullEnabled\": true,\n"
            "  \"fullKey\": \"Shift+PrintScreen\",\n"
            "  \"format\": \"png\",\n"
            "  \"quality\": 90\n"
            "}");
}

TEST_F(SettingsFile, TextsEscapeOnlyQuotesBackslashesAndControlCharacters) {
  Settings s;
  s.folder = "C:\\Pictures\\\"Bilder\" Ünïcode\x7f\n\t\x01";
  std::string text = render_settings(s);
  EXPECT_NE(text.find(R"("folder": "C:\\Pictures\\\"Bilder\" Ünïcode)" "\x7f" R"(\n\t\u0001",)"), std::string::npos)
      << text;
  EXPECT_EQ(settings_from_text(text), s);
}

TEST_F(SettingsFile, AnExtraKeyIsGoneAfterTheNextWrite) {
  put(R"({"quality": 50, "theme": "dark"})");
  Settings loaded = load_settings(folders);
  ASSERT_TRUE(write_settings(folders, loaded));
  std::string text = read_file(file);
  EXPECT_EQ(text.find("theme"), std::string::npos);
  EXPECT_NE(text.find("\"quality\": 50\n}"), std::string::npos);
}

TEST_F(SettingsFile, WritingReplacesTheFileAndLeavesNothingElseBehind) {
  put(std::string(5000, ' ') + "{}");  // longer than the new text: no old bytes may remain
  ASSERT_TRUE(write_settings(folders, with([](Settings& s) { s.quality = 42; })));
  EXPECT_EQ(load_settings(folders).quality, 42);
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SettingsFile, WritingFollowsASymbolicLinkToItsTarget) {
  fs::create_directories(file.parent_path());
  fs::path real = dir / "dotfiles" / "kelvo.json";
  fs::create_directories(real.parent_path());
  std::ofstream(real) << "{}";
  fs::create_symlink(real, file);
  ASSERT_TRUE(write_settings(folders, with([](Settings& s) { s.format = "jpg"; })));
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_NE(read_file(real).find("\"format\": \"jpg\""), std::string::npos);
}

TEST_F(SettingsFile, WithoutAConfigurationFolderNothingIsWrittenAndNothingFails) {
  folders.config.reset();
  EXPECT_TRUE(write_settings(folders, Settings{}));
}

TEST_F(SettingsFile, AFolderThatCannotBeCreatedFailsWithTheSystemText) {
  std::ofstream(dir / "blocker") << "x";
  folders.config = (dir / "blocker").string();
  auto written = write_settings(folders, Settings{});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Not a directory");
}

// A read-only file must not be replaced by the rename. Root may write anything, so the
// write runs as an unprivileged user in a child process when the test runs as root.
TEST_F(SettingsFile, AReadOnlyFileFailsAndKeepsItsContent) {
  put("{\"quality\": 50}");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto attempt = [&]() -> std::string {
    auto r = write_settings(folders, Settings{});
    return r ? "written" : r.error();
  };
  if (geteuid() != 0) {
    EXPECT_EQ(attempt(), "Permission denied");
  } else {
    // The folder stays writable for the unprivileged user; only the file is read-only.
    fs::permissions(file.parent_path(), fs::perms::all);
    fs::permissions(dir, fs::perms::all);
    fs::permissions(dir / "config", fs::perms::all);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t child = fork();
    if (child == 0) {
      close(pipe_fds[0]);
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      std::string text = attempt();
      ssize_t n = write(pipe_fds[1], text.data(), text.size());
      _exit(n < 0 ? 3 : 0);
    }
    close(pipe_fds[1]);
    char buf[256] = {};
    ssize_t n = read(pipe_fds[0], buf, sizeof buf - 1);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "Permission denied");
  }
  EXPECT_EQ(read_file(file), "{\"quality\": 50}");
}

TEST(SaveFolder, TheSettingAsWrittenElseTheKelvoPicturesFolder) {
  FakeKnownFolders folders;
  folders.pictures = "/home/u/Pictures";
  EXPECT_EQ(save_folder(folders, ""), "/home/u/Pictures/Kelvo");
  EXPECT_EQ(save_folder(folders, "/media/usb/not yet there"), "/media/usb/not yet there");
  EXPECT_EQ(save_folder(folders, "relative/shots"), "relative/shots");
  folders.pictures.reset();
  EXPECT_EQ(save_folder(folders, "/srv/shots"), "/srv/shots");
  EXPECT_EQ(save_folder(folders, ""), Result<std::string>(fail("unknown path")));
}

}  // namespace
}  // namespace kelvo
