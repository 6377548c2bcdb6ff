/*
 * Checks how failures end up in the crash log, from the text of one record to the hooks that write
 * it when the process dies. The simpler tests pass a log path directly, while the later ones point
 * the temporary folder at the fixture's own and let the code find the path itself. Tests that end
 * the process do so in a child, and the parent then reads the file the child left behind.
 */
#include "app/crash_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

using testing::read_file;

// The members depend on their order: the folder must exist before the paths are built from it.
struct CrashLog : ::testing::Test {
  testing::TempFolder tmp;
  fs::path dir = tmp.path();
  std::string log = tmp / "kelvo-error.log";
};

TEST_F(CrashLog, RecordsHaveTheirPositionAndMessage) {
  EXPECT_EQ(crash_record("app/startup.cpp", 41, 7, "Kelvo could not start: no display"),
            "panicked at app/startup.cpp:41:7:\nKelvo could not start: no display\n");
  // Without a message the record ends after the position, with no trailing colon.
  EXPECT_EQ(crash_record("capture/shot.cpp", 3, 1, std::nullopt), "panicked at capture/shot.cpp:3:1\n");
}

TEST_F(CrashLog, RecordsAccumulateInOrderInANewPrivateFile) {
  append_crash_record(log, "panicked at a.cpp:1:1:\nfirst\n");
  append_crash_record(log, "panicked at b.cpp:2:2:\nsecond\n");
  EXPECT_EQ(read_file(log), "panicked at a.cpp:1:1:\nfirst\npanicked at b.cpp:2:2:\nsecond\n");
  struct stat st {};
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  // Read and write for the owner and nothing for others, whatever the file held before.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CrashLog, ALinkOrAnotherUsersFileIsNeverWritten) {
  fs::path target = dir / "target";
  std::ofstream(target) << "kept";
  // The log path itself is the link, so following it would change the target.
  fs::create_symlink(target, log);
  append_crash_record(log, "panicked at a.cpp:1:1\n");
  EXPECT_EQ(read_file(target), "kept");

  fs::path others = dir / "others.log";
  std::ofstream(others) << "kept";
  // Giving a file to another user needs root, so this half runs only then.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
    append_crash_record(others.string(), "panicked at a.cpp:1:1\n");
    EXPECT_EQ(read_file(others), "kept");
  }
}

TEST_F(CrashLog, AMissingFolderLosesTheRecordQuietly) {
  append_crash_record((dir / "gone" / "kelvo-error.log").string(), "panicked at a.cpp:1:1\n");
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

TEST_F(CrashLog, FailuresGoToTheTemporaryFolderWithTheirPosition) {
  {
    // The inner block ends this override before the log is read; the read uses the full path and
    // does not need it.
    testing::ScopedTmpdir crash_log_here(dir);
    EXPECT_EQ(crash_log_path(), log);
    record_failure("Kelvo could not start: no display");
    try {
      throw InternalError("editor index out of range");
    } catch (...) {
      record_exception(std::current_exception());
    }
  }

  std::string text = read_file(log);
  // Both positions are this file's: the call above and the throw above.
  std::string here = "panicked at tests/unit/app/crash_log_test.cpp:";
  ASSERT_TRUE(text.starts_with(here)) << text;
  // The second record must begin right after the first one's message, with nothing between them.
  EXPECT_NE(text.find(":\nKelvo could not start: no display\n" + here), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(":\neditor index out of range\n")) << text;
}

// The terminate hook writes its record and then lets the process end.
TEST_F(CrashLog, AnExceptionThatEscapesEndsTheProcessWithARecord) {
  std::string dir_text = dir.string();
  // The statement runs in a child process, so the environment change and the hooks do not reach
  // the other tests. The empty pattern accepts whatever the child prints.
  EXPECT_DEATH(
      {
        setenv("TMPDIR", dir_text.c_str(), 1);
        install_crash_hooks();
        std::thread([] { throw InternalError("worker failed"); }).join();
      },
      "");
  EXPECT_TRUE(read_file(log).ends_with(":\nworker failed\n")) << read_file(log);
}

TEST_F(CrashLog, AFatalSignalIsRecorded) {
  std::string dir_text = dir.string();
  // SIGTRAP is how a library's failed release assertion ends the process.
  for (auto [number, name] : {std::pair{SIGSEGV, "SIGSEGV"}, std::pair{SIGTRAP, "SIGTRAP"}}) {
    // Records are appended, so without this the second signal's exact comparison would also see
    // the first one's record.
    fs::remove(log);
    EXPECT_DEATH(
        {
          setenv("TMPDIR", dir_text.c_str(), 1);
          install_crash_hooks();
          raise(number);
        },
        "");
    // A signal brings no source position, so the record has a fixed one in its place.
    EXPECT_EQ(read_file(log), std::string("panicked at unknown:0:0:\nfatal signal ") + name + "\n");
  }
}

}  // namespace
}  // namespace kelvo
