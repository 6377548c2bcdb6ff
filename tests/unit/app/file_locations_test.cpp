/*
 * Checks how a free file name is picked and how the save folder is found and created, against a
 * real temporary folder. Each test gets its own folder through the fixture, and FakeApp supplies
 * the pictures folder and the settings that decide the path.
 */
#include "app/file_locations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/fake/fake_app.h"
#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

struct FileLocations : ::testing::Test {
  testing::TempFolder tmp;
  // Must stay below tmp, since members are initialised in the order they are declared.
  fs::path dir = tmp.path();
  void touch(const std::string& name) { std::ofstream(dir / name) << "x"; }
  std::string in_dir(const std::string& name) { return (dir / name).string(); }
};

TEST_F(FileLocations, FreeFileNameTakesTheFirstNameNothingUses) {
  EXPECT_EQ(free_file_name(dir.string(), "Kelvo 2026-12-14", "png"), in_dir("Kelvo 2026-12-14.png"));

  // Numbering starts only when the plain name is taken: name (2).png alone still leaves name.png
  // free. With both present the next is (3), while name.jpg is a different name and stays free.
  touch("name (2).png");
  EXPECT_EQ(free_file_name(dir.string(), "name", "png"), in_dir("name.png"));
  touch("name.png");
  EXPECT_EQ(free_file_name(dir.string(), "name", "png"), in_dir("name (3).png"));
  EXPECT_EQ(free_file_name(dir.string(), "name", "jpg"), in_dir("name.jpg"));

  fs::create_directory(dir / "shot.png");  // any kind of entry is taken
  // fs::exists follows links and would call this name free.
  fs::create_symlink(dir / "nowhere", dir / "shot (2).png");  // a dangling link too
  EXPECT_EQ(free_file_name(dir.string(), "shot", "png"), in_dir("shot (3).png"));
  EXPECT_FALSE(fs::exists(dir / "shot (3).png"));  // it only looks
}

TEST_F(FileLocations, EnsureSaveFolderCreatesTheWholeChain) {
  FakeApp f;
  f.platform.folders.pictures = in_dir("Pictures");
  EXPECT_EQ(ensure_save_folder(f.app), in_dir("Pictures/Kelvo"));
  EXPECT_TRUE(fs::is_directory(dir / "Pictures" / "Kelvo"));
  EXPECT_EQ(ensure_save_folder(f.app), in_dir("Pictures/Kelvo"));  // existing is fine

  std::string deep = in_dir("a/b/c");
  ASSERT_TRUE(f.app.shared.settings.with_locked([&](Settings& s) { s.folder = deep; }));
  EXPECT_EQ(ensure_save_folder(f.app), deep);
  EXPECT_TRUE(fs::is_directory(deep));
}

TEST_F(FileLocations, EnsureSaveFolderReportsWhatCannotBeCreated) {
  FakeApp f;
  // With no pictures folder and no folder in the settings there is nothing to build a path from.
  EXPECT_EQ(ensure_save_folder(f.app), Result<std::string>(fail("unknown path")));

  touch("taken");
  ASSERT_TRUE(f.app.shared.settings.with_locked([&](Settings& s) { s.folder = in_dir("taken"); }));
  EXPECT_EQ(ensure_save_folder(f.app), Result<std::string>(fail("Cannot create " + in_dir("taken") + ": Not a directory")));
}

}  // namespace
}  // namespace kelvo
