#include "output/picture_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

std::vector<uint8_t> bytes_of(std::size_t size, uint8_t value) { return std::vector<uint8_t>(size, value); }
std::string text_of(std::size_t size, char value) { return std::string(size, value); }

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Uses lstat, so a symbolic link would be reported as itself and not as its target. A failed call
// records a test failure and still returns the zeroed struct.
struct stat stat_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Sets the umask for its lifetime and puts back what was there before.
struct ScopedUmask {
  mode_t saved;
  explicit ScopedUmask(mode_t mask) : saved(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved); }
};

TEST(WriteReplacingFile, KeepsTheModeAndHardLinksOfWhatItReplaces) {
  // New files are expected at 0666 & ~022 = 0644; the guard stands outside the loop so that it
  // holds for each case.
  ScopedUmask umask(022);
  struct Case {
    const char* what;
    std::size_t name_length;          // of the picture's file name, ".png" included
    std::optional<mode_t> old_mode;   // a file there before, with this mode
    bool hard_linked;                 // and another name for it in the folder
    std::size_t old_size, new_size;
  };
  const Case cases[] = {
      {"a new file takes the umask", 12, std::nullopt, false, 0, 5000},
      {"a private file stays private", 12, 0600, false, 9000, 5000},
      {"a group-readable file stays so", 12, 0640, false, 10, 5000},
      {"a hard-linked file, shorter picture", 12, 0600, true, 9000, 5000},
      {"a hard-linked file, longer picture", 12, 0604, true, 10, 50000},
      {"a new file with the longest name a folder allows", 255, std::nullopt, false, 0, 100},
      {"replacing a file with the longest name", 255, 0600, false, 50, 100},
      {"an empty old file", 12, 0660, true, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    // The length includes ".png", so 255 gives 251 letters plus the extension. At 255 bytes, the
    // usual Linux limit for one name, a temporary name made by lengthening this one could not be
    // created.
    fs::path path = folder.path() / (text_of(c.name_length - 4, 'n') + ".png");
    fs::path link = folder.path() / "other name.png";
    std::set<std::string> expected_names = {path.filename().string()};
    if (c.old_mode) {
      std::ofstream(path, std::ios::binary) << text_of(c.old_size, 'o');
      // The stream above is a temporary, already flushed and closed here. chmod is not subject to
      // the umask, which would have cut 0660 down to 0640 at creation.
      ASSERT_EQ(::chmod(path.c_str(), *c.old_mode), 0);
      if (c.hard_linked) {
        fs::create_hard_link(path, link);
        expected_names.insert(link.filename().string());
      }
    }

    auto written = write_replacing_file(path.string(), bytes_of(c.new_size, 'N'));
    ASSERT_TRUE(written) << written.error();

    // Old bytes are 'o' and new ones 'N', so 5000 bytes written over 9000 without cutting off the
    // rest would fail here.
    EXPECT_EQ(read_file(path), text_of(c.new_size, 'N'));
    // The mask strips the file type from st_mode and leaves the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(stat_of(path).st_mode & 07777, c.old_mode.value_or(0644));
    if (c.hard_linked) {
      // The same inode under both names means the existing file was rewritten. Renaming a new file
      // over the path would leave the other name with the old picture.
      EXPECT_EQ(stat_of(link).st_ino, stat_of(path).st_ino);
      EXPECT_EQ(stat_of(path).st_nlink, 2u);
    }
    EXPECT_EQ(names_in(folder.path()), expected_names);  // no temporary file left
  }
}

TEST(WriteReplacingFile, ASymbolicLinkIsReplacedNotWrittenThrough) {
  testing::TempFolder folder;
  fs::path target = folder.path() / "elsewhere.txt";
  std::ofstream(target) << "keep";
  fs::path path = folder.path() / "shot.png";
  fs::create_symlink(target, path);
  ASSERT_TRUE(write_replacing_file(path.string(), bytes_of(3, 'N')));
  // Reading through the path cannot tell a link from a file, so the link itself is examined first.
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(read_file(path), "NNN");
  EXPECT_EQ(read_file(target), "keep");
}

// A file-size limit makes a write fail part way, as a full disk would: the old picture
// stays whole whichever way it was to be replaced, and nothing else is left behind.
TEST(WriteReplacingFile, AFailedWriteLeavesTheOldFileWhole) {
  for (bool hard_linked : {false, true}) {
    SCOPED_TRACE(hard_linked ? "hard-linked" : "single");
    testing::TempFolder folder;
    fs::path path = folder.path() / "shot.png";
    std::ofstream(path) << "old picture";
    if (hard_linked) fs::create_hard_link(path, folder.path() / "link.png");
    std::set<std::string> before = names_in(folder.path());

    // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; once ignored, the
    // write fails with EFBIG, "File too large".
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit drops, so it can be raised again without privileges. 4096 of the 100000
    // bytes still fit, which lets a write get started before it fails.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    auto written = write_replacing_file(path.string(), bytes_of(100000, 'N'));
    // Restored before the assertions, because a failed ASSERT leaves the test at once and would
    // keep the limit in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "File too large");
    EXPECT_EQ(read_file(path), "old picture");
    EXPECT_EQ(names_in(folder.path()), before);
  }
}

TEST(WriteReplacingFile, AMissingFolderFailsWithTheSystemText) {
  testing::TempFolder folder;
  auto written = write_replacing_file(folder / "no such folder/shot.png", bytes_of(3, 'N'));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "No such file or directory");
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

// A client's standard output: everything arrives in order, and a reader that has gone is an
// error to report, not a signal that ends the program.
TEST(WriteToStream, WritesEverythingAndAGoneReaderIsAnError) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::vector<uint8_t> bytes(1 << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  std::vector<uint8_t> read_back;
  std::thread reader([&] {
    uint8_t buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) read_back.insert(read_back.end(), buffer, buffer + n);
  });
  EXPECT_TRUE(write_to_stream(ends[1], bytes).has_value());
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(read_back, bytes);

  // One its maker made non-blocking waits for room, as a blocking one does.
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  read_back.clear();
  std::thread slow_reader([&] {
    uint8_t buffer[4096];
    for (;;) {
      ssize_t n = read(ends[0], buffer, sizeof buffer);
      if (n == 0) break;
      if (n > 0) read_back.insert(read_back.end(), buffer, buffer + n);
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_TRUE(write_to_stream(ends[1], bytes).has_value());
  close(ends[1]);
  slow_reader.join();
  close(ends[0]);
  EXPECT_EQ(read_back, bytes);

  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  auto gone = write_to_stream(ends[1], bytes);
  close(ends[1]);
  EXPECT_EQ(gone, Result<void>(fail("Broken pipe")));
  // No SIGPIPE is left pending for a later unblocking to deliver.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

}  // namespace
}  // namespace kelvo
