/*
 * Checks how settings travel between a Settings value and settings.json, and how the folder for
 * pictures is chosen. Most tests point fake known folders at a temporary directory, plant a file
 * or leave it out, then compare the loaded value or the bytes on disk. Loading is forgiving and
 * falls back to defaults, while writing reports failure as a text. The later tests set up links,
 * leftovers of killed writes and permissions, some of which depend on whether the test runs as
 * root.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/fake/fake_services.h"
#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

using testing::read_file;

// The members depend on their order: dir is taken from tmp, and file from dir. The configuration
// folder is not created here, so a test that never calls put starts without a file.
struct SettingsFile : ::testing::Test {
  testing::TempFolder tmp;
  fs::path dir = tmp.path();
  FakeKnownFolders folders;
  fs::path file = dir / "config" / "com.maelwick.kelvo" / "settings.json";

  // The code under test finds the file through this folder, so it has to agree with the start of
  // `file`, or put would write where nothing looks.
  SettingsFile() { folders.config = (dir / "config").string(); }

  // Opening the stream cuts off earlier content, so one test can call this repeatedly. The
  // temporary stream closes at the end of its statement, which puts the text on disk before the
  // next load.
  void put(const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
};

// Starts from the defaults, so an expected value names only the fields that differ.
Settings with(auto change) {
  Settings s;
  change(s);
  return s;
}

// A file with every field customised, as the Options page writes it.
const char* const kCustomised = R"({
  "notifications": false,
  "keepSelection": true,
  "captureCursor": true,
  "folder": "/media/usb/shots",
  "shotEnabled": false,
  "shotKey": "Ctrl+Alt+Shift+F12",
  "fullEnabled": false,
  "fullKey": "Ctrl+PrintScreen",
  "format": "jpg",
  "quality": QUALITY
})";

// The C++ twin of kCustomised. The first nine fields are set by position, so a change to the order
// of fields in Settings has to be followed here.
Settings customised(int quality) {
  Settings s{false, true, true, "/media/usb/shots", false, "Ctrl+Alt+Shift+F12", false, "Ctrl+PrintScreen", "jpg"};
  s.quality = uint8_t(quality);
  return s;
}

// Takes the quality as text so that a case can insert a number no uint8_t can hold, such as 256.
// The 7 is the length of the word QUALITY.
std::string customised_file(const std::string& quality) {
  std::string text = kCustomised;
  return text.replace(text.find("QUALITY"), 7, quality);
}

// Text that is not exactly one JSON object gives all defaults, while a wrong type or range costs
// only its own field. For example, 256 does not fit a byte, so quality becomes 90 and the nine
// other fields stay. Values of the right type are not judged further: "bmp", 5 and "Nonsense+" are
// kept. A key given twice counts as bad, so 50 followed by 60 gives 90 again.
TEST_F(SettingsFile, LoadingKeepsEveryGoodFieldAndDefaultsOnlyTheBadOnes) {
  const Settings defaults;
  struct {
    const char* what;
    std::string text;
    Settings expected;
  } cases[] = {
      {"every field customised", customised_file("42"), customised(42)},
      {"one bad value among nine good ones", customised_file("256"), customised(90)},
      {"only quality", R"({"quality": 50})", with([](Settings& s) { s.quality = 50; })},
      {"unknown keys skipped whatever they hold", R"({"theme": {"a": [1, null], "a": 2}, "folder": "D:\\Shots"})",
       with([](Settings& s) { s.folder = "D:\\Shots"; })},
      {"kept as they stand", R"({"format": "bmp", "quality": 5, "shotKey": "Nonsense+"})",
       with([](Settings& s) { s.format = "bmp"; s.quality = 5; s.shotKey = "Nonsense+"; })},
      {"white space after the object", "{\"keepSelection\": true} \t\r\n", with([](Settings& s) { s.keepSelection = true; })},
      {"quality above a byte", R"({"quality": 300, "format": "jpg"})", with([](Settings& s) { s.format = "jpg"; })},
      {"quality with a fraction", R"({"quality": 90.5, "keepSelection": true})",
       with([](Settings& s) { s.keepSelection = true; })},
      {"negative quality", R"({"quality": -1, "shotKey": "Ctrl+A"})", with([](Settings& s) { s.shotKey = "Ctrl+A"; })},
      {"quality as text", R"({"quality": "50", "captureCursor": true})", with([](Settings& s) { s.captureCursor = true; })},
      {"null for a boolean", R"({"notifications": null, "quality": 50})", with([](Settings& s) { s.quality = 50; })},
      {"text for a boolean", R"({"captureCursor": "yes", "fullEnabled": false})",
       with([](Settings& s) { s.fullEnabled = false; })},
      {"number for a text", R"({"folder": 3, "format": "jpg"})", with([](Settings& s) { s.format = "jpg"; })},
      {"object and list for texts", R"({"shotKey": {"key": "X"}, "fullKey": ["F1"], "notifications": false})",
       with([](Settings& s) { s.notifications = false; })},
      {"every field wrong", R"({"notifications": 1, "keepSelection": "", "captureCursor": [], "folder": false,
         "shotEnabled": {}, "shotKey": null, "fullEnabled": 0.5, "fullKey": 7, "format": true, "quality": 1e2})",
       defaults},
      {"a key given twice takes its default", R"({"quality": 50, "format": "jpg", "quality": 60})",
       with([](Settings& s) { s.format = "jpg"; })},
      {"key in another case", R"({"Quality": 50})", defaults},
      {"byte-order mark", "\xEF\xBB\xBF{\"quality\": 50}", defaults},
      {"text after the object", R"({"quality": 50} x)", defaults},
      {"second value after the object", R"({"quality": 50} {})", defaults},
      {"not an object", R"([{"quality": 50}])", defaults},
      {"a bare text", R"("quality")", defaults},
      {"null", "null", defaults},
      {"empty file", "", defaults},
      {"broken JSON", R"({"quality": 50)", defaults},
  };
  // The cases share one file, each overwriting the last, and the label says which one failed
  // because EXPECT_EQ lets the loop go on.
  for (auto& c : cases) {
    put(c.text);
    EXPECT_EQ(load_settings(folders), c.expected) << c.what;
    EXPECT_EQ(read_file(file), c.text) << c.what;  // loading never rewrites the file
  }
}

// Nothing is planted, so neither the file nor its folder exists on the first load.
TEST_F(SettingsFile, NoFileOrNoConfigurationFolderGivesTheDefaults) {
  Settings loaded = load_settings(folders);
  EXPECT_EQ(loaded, Settings{});
  EXPECT_EQ(loaded.shotKey, "Alt+Shift+X");
  EXPECT_EQ(loaded.fullKey, "Shift+PrintScreen");
  // Without a configuration folder there is no path at all, yet loading still succeeds.
  folders.config.reset();
  EXPECT_EQ(settings_file_path(folders), std::nullopt);
  EXPECT_EQ(load_settings(folders), Settings{});
}

// Compares every byte, so the order of fields, the indent of two spaces and the missing final
// newline are all fixed.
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
  // Reading the text back has to undo each escape.
  EXPECT_EQ(settings_from_file_text(text), s);
}

// Settings has no place for an unknown key, so a load followed by a write loses it while the known
// quality survives.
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
  // If the old bytes stayed behind the new object, the leftover {} would be a second value, and
  // loading would give the default 90 instead of 42.
  EXPECT_EQ(load_settings(folders).quality, 42);
  // Only settings.json may be in the folder; a forgotten temporary would make the count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SettingsFile, WritingFollowsASymbolicLinkToItsTarget) {
  fs::create_directories(file.parent_path());
  fs::path real = dir / "dotfiles" / "kelvo.json";
  fs::create_directories(real.parent_path());
  std::ofstream(real) << "{}";
  fs::create_symlink(real, file);
  ASSERT_TRUE(write_settings(folders, with([](Settings& s) { s.format = "jpg"; })));
  // A rename onto the link's own path would turn the link into a plain file and leave the target
  // with its old text.
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_NE(read_file(real).find("\"format\": \"jpg\""), std::string::npos);
}

// Having nowhere to write counts as success, so callers see no error to report.
TEST_F(SettingsFile, WithoutAConfigurationFolderNothingIsWrittenAndNothingFails) {
  folders.config.reset();
  EXPECT_TRUE(write_settings(folders, Settings{}));
}

// What writes killed part-way leave behind goes at start-up; nothing else in the folder does.
TEST_F(SettingsFile, StaleTemporariesOfWritesAreRemovedAndNothingElse) {
  put("{\"quality\": 50}");
  fs::path folder = file.parent_path();
  // The planted text is cut off in the middle, like a write that was killed.
  auto plant = [&](const std::string& name) { std::ofstream(folder / name) << "{\"quality\": 7"; };
  // A leftover is named with a dot, the settings file's name, another dot and six letters or
  // digits of either case.
  for (auto name : {".settings.json.AbC123", ".settings.json.zz9ZZ9"}) plant(name);
  // Near misses of that pattern: five characters, seven characters, a dash, no leading dot,
  // another base name and an extra ending.
  const char* kept[] = {".settings.json.abc12",   ".settings.json.abc1234", ".settings.json.ab-123",
                        "settings.json.abc123",   ".other.json.abc123",     ".settings.json.XXXXXX.bak",
                        "notes.txt"};
  for (auto name : kept) plant(name);
  // The name fits the pattern, but this is a directory. The link below fits too, and both it and
  // its target have to stay.
  fs::create_directory(folder / ".settings.json.dir123");
  fs::path outside = dir / "outside.txt";
  std::ofstream(outside) << "keep";
  fs::create_symlink(outside, folder / ".settings.json.lnk123");
  if (geteuid() == 0) {  // another user's file of the same name is not ours to remove
    plant(".settings.json.other1");
    // Giving a file to another user takes root, so this case is planted and expected only then.
    ASSERT_EQ(::chown((folder / ".settings.json.other1").c_str(), 65534, 65534), 0);
  }

  remove_stale_settings_temporaries(folders);

  // Sets make the comparison independent of the order in which the directory is listed.
  std::set<std::string> left;
  for (auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
  std::set<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert({"settings.json", ".settings.json.dir123", ".settings.json.lnk123"});
  if (geteuid() == 0) expected.insert(".settings.json.other1");
  EXPECT_EQ(left, expected);
  EXPECT_EQ(read_file(file), "{\"quality\": 50}");
  EXPECT_EQ(read_file(outside), "keep");
}

// Writes go to the link's target, so their leftovers lie beside the target and carry its name,
// kelvo.json, rather than settings.json.
TEST_F(SettingsFile, StaleTemporariesBesideALinkedFileAreRemovedThere) {
  fs::create_directories(file.parent_path());
  fs::path real = dir / "dotfiles" / "kelvo.json";
  fs::create_directories(real.parent_path());
  std::ofstream(real) << "{}";
  fs::create_symlink(real, file);
  std::ofstream(real.parent_path() / ".kelvo.json.a1b2c3") << "{";
  remove_stale_settings_temporaries(folders);
  EXPECT_FALSE(fs::exists(real.parent_path() / ".kelvo.json.a1b2c3"));
  EXPECT_TRUE(fs::exists(real));
  folders.config.reset();
  remove_stale_settings_temporaries(folders);  // no configuration folder: nothing to do
}

// The configuration folder is an ordinary file here, so no folder can be made below it, whichever
// user runs the test.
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
  // Turns the result into plain text so that a child process can send it through a pipe; "written"
  // marks a success that should not happen.
  auto attempt = [&]() -> std::string {
    auto r = write_settings(folders, Settings{});
    return r ? "written" : r.error();
  };
  if (geteuid() != 0) {
    EXPECT_EQ(attempt(), "Permission denied");
  } else {
    // The folder stays writable for the unprivileged user; only the file is read-only.
    fs::permissions(file.parent_path(), fs::perms::all);
    // mkdtemp makes its folder accessible to the owner only. Without this the child could not
    // reach the file, and "Permission denied" would say nothing about the file's own mode.
    fs::permissions(dir, fs::perms::all);
    fs::permissions(dir / "config", fs::perms::all);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t child = fork();
    if (child == 0) {
      close(pipe_fds[0]);
      // The group has to change first, because after setuid the process no longer has the right to
      // change it. Exit code 2 means this step failed, and 3 that the pipe could not be written.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      std::string text = attempt();
      ssize_t n = write(pipe_fds[1], text.data(), text.size());
      // _exit skips destructors and exit handlers, so the child neither removes the parent's
      // temporary folder nor finishes the test run a second time.
      _exit(n < 0 ? 3 : 0);
    }
    // The parent has to close its own writing end, or read would wait forever if the child ended
    // without sending anything.
    close(pipe_fds[1]);
    char buf[256] = {};
    ssize_t n = read(pipe_fds[0], buf, sizeof buf - 1);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A failed read gives -1, which would become a huge length if passed on.
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "Permission denied");
  }
  EXPECT_EQ(read_file(file), "{\"quality\": 50}");
}

// A non-empty setting is returned as it stands, even if relative or not there yet. The Pictures
// folder matters only for an empty setting, so its absence is an error in that case alone.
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
