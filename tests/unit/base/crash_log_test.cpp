#include "base/crash_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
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

struct CrashLog : ::testing::Test {
  testing::TempFolder tmp;
  fs::path dir = tmp.path();
  std::string log = testing::crash_log_in(dir);
};

TEST_F(CrashLog, RecordsHaveTheirPositionAndMessage) {
  EXPECT_EQ(crash_record("app/startup.cpp", 41, 7, "Kelvo could not start: no display"),
            "panicked at app/startup.cpp:41:7:\nKelvo could not start: no display\n");
  EXPECT_EQ(crash_record("capture/shot.cpp", 3, 1, std::nullopt), "panicked at capture/shot.cpp:3:1\n");
}

TEST_F(CrashLog, RecordsAccumulateInOrderInANewPrivateFile) {
  append_crash_record(log, "panicked at a.cpp:1:1:\nfirst\n");
  append_crash_record(log, "panicked at b.cpp:2:2:\nsecond\n");
  EXPECT_EQ(read_file(log), "panicked at a.cpp:1:1:\nfirst\npanicked at b.cpp:2:2:\nsecond\n");
  struct stat st {};
  ASSERT_EQ(stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Its folder was made with the first record, for this user alone.
  ASSERT_EQ(stat((dir / "com.maelwick.kelvo").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(CrashLog, ALinkOrAnotherUsersFileIsNeverWritten) {
  fs::path target = dir / "target";
  std::ofstream(target) << "kept";
  fs::create_directory(dir / "com.maelwick.kelvo");
  fs::create_symlink(target, log);
  append_crash_record(log, "panicked at a.cpp:1:1\n");
  EXPECT_EQ(read_file(target), "kept");

  fs::path others = dir / "others.log";
  std::ofstream(others) << "kept";
  if (geteuid() == 0) {
    ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
    append_crash_record(others.string(), "panicked at a.cpp:1:1\n");
    EXPECT_EQ(read_file(others), "kept");
  }
}

TEST_F(CrashLog, AFolderThatCannotBeMadeLosesTheRecordQuietly) {
  std::ofstream(dir / "file") << "kept";
  append_crash_record((dir / "file" / "kelvo-error.log").string(), "panicked at a.cpp:1:1\n");
  EXPECT_EQ(read_file(dir / "file"), "kept");
}

// The log lives in the user's own state folder: what another user put in the shared temporary
// folder first (a folder, a link, a file of theirs by the old name) takes no record away.
TEST_F(CrashLog, FailuresGoToTheStateFolderWithTheirPosition) {
  testing::TempFolder shared_tmp;
  fs::create_directory(shared_tmp / "kelvo-error.log");
  const char* old_tmpdir = getenv("TMPDIR");
  std::string kept_tmpdir = old_tmpdir ? old_tmpdir : "";
  {
    testing::ScopedStateHome crash_log_here(dir);
    setenv("TMPDIR", shared_tmp.path().c_str(), 1);
    EXPECT_EQ(crash_log_path(), log);
    record_failure("Kelvo could not start: no display");
    try {
      throw InternalError("editor index out of range");
    } catch (...) {
      record_exception(std::current_exception());
    }
    if (old_tmpdir)
      setenv("TMPDIR", kept_tmpdir.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  std::string text = read_file(log);
  // Both positions are this file's: the call above and the throw above.
  std::string here = "panicked at tests/unit/base/crash_log_test.cpp:";
  ASSERT_TRUE(text.starts_with(here)) << text;
  EXPECT_NE(text.find(":\nKelvo could not start: no display\n" + here), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(":\neditor index out of range\n")) << text;
}

// The terminate hook writes its record and then lets the process end.
TEST_F(CrashLog, AnExceptionThatEscapesEndsTheProcessWithARecord) {
  std::string dir_text = dir.string();
  EXPECT_DEATH(
      {
        setenv("XDG_STATE_HOME", dir_text.c_str(), 1);
        install_crash_hooks();
        std::thread([] { throw InternalError("worker failed"); }).join();
      },
      "");
  EXPECT_TRUE(read_file(log).ends_with(":\nworker failed\n")) << read_file(log);
}

// An exception without a position of its own is recorded at the line that threw it, not in
// the crash log's own code.
[[noreturn]] void throw_plain_error() { throw std::logic_error("plain failure"); }
constexpr int kPlainThrowLine = __LINE__ - 1;

TEST_F(CrashLog, TheRecordNamesTheLineOfTheThrow) {
  std::string dir_text = dir.string();
  EXPECT_DEATH(
      {
        setenv("XDG_STATE_HOME", dir_text.c_str(), 1);
        install_crash_hooks();
        std::thread(throw_plain_error).join();
      },
      "");
  std::string text = read_file(log);
  std::string place = "panicked at tests/unit/base/crash_log_test.cpp:" + std::to_string(kPlainThrowLine) + ":";
  EXPECT_TRUE(text.starts_with(place)) << text;
  EXPECT_TRUE(text.ends_with(":\nplain failure\n")) << text;
  EXPECT_EQ(text.find("crash_log.cpp"), std::string::npos) << text;
}

// How the faults below are made.
[[gnu::noinline]] int overflow_stack(int depth) {
  volatile char frame[512];
  frame[0] = char(depth);
  if (depth < 0) return 0;  // never: the recursion ends when the stack does
  return overflow_stack(depth + 1) + frame[0];
}

void write_through_null() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

enum class Fault { Raised, NullWrite, StackOverflow, StackOverflowOnThread };

void make_fault(Fault fault) {
  switch (fault) {
    case Fault::Raised: raise(SIGSEGV); break;
    case Fault::NullWrite: write_through_null(); break;
    case Fault::StackOverflow: overflow_stack(0); break;
    case Fault::StackOverflowOnThread:
      std::thread([] {
        CrashStack stack;
        overflow_stack(0);
      }).join();
      break;
  }
}

// A handler installed over ours after start-up, as WebKit's script engine does: no alternate
// stack; it takes the faults on one page of its own and hands the others to the handler it
// found, or, when it found none, resets the signal to its default and returns.
struct sigaction g_found_by_later{};
// Volatile: the handler reads it, so its store may not sink below the fault (g++ 16 sinks it).
void* volatile g_later_page = nullptr;

void later_handler(int number, siginfo_t* info, void* context) {
  if (g_later_page && info->si_addr == g_later_page) {
    mprotect(g_later_page, 4096, PROT_READ | PROT_WRITE);
    return;
  }
  if ((g_found_by_later.sa_flags & SA_SIGINFO) && g_found_by_later.sa_sigaction) {
    g_found_by_later.sa_sigaction(number, info, context);
    return;
  }
  signal(number, SIG_DFL);
}

void install_later_handler() {
  struct sigaction action {};
  action.sa_sigaction = later_handler;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &g_found_by_later);
}

TEST_F(CrashLog, AFatalSignalIsRecordedAndEndsTheProcessByIt) {
  std::string dir_text = dir.string();
  // SIGTRAP is how a library's failed release assertion ends the process.
  for (auto [number, name] : {std::pair{SIGSEGV, "SIGSEGV"}, std::pair{SIGTRAP, "SIGTRAP"}}) {
    fs::remove(log);
    EXPECT_EXIT(
        {
          setenv("XDG_STATE_HOME", dir_text.c_str(), 1);
          install_crash_hooks();
          raise(number);
        },
        ::testing::KilledBySignal(number), "");
    EXPECT_EQ(read_file(log), std::string("panicked at unknown:0:0:\nfatal signal ") + name + "\n");
  }
}

// Every fault ends the process within moments (a handler that spins is ended by the alarm,
// which fails the test), by SIGSEGV, with one record, whichever handler was installed last.
TEST_F(CrashLog, AFaultEndsTheProcessWithARecordWhateverWasInstalledAfterTheHooks) {
  std::string dir_text = dir.string();
  const std::pair<Fault, const char*> faults[] = {{Fault::Raised, "raised"},
                                                  {Fault::NullWrite, "null write"},
                                                  {Fault::StackOverflow, "stack overflow"},
                                                  {Fault::StackOverflowOnThread, "stack overflow on a thread"}};
  for (bool later_handler_first : {false, true}) {
    for (auto [fault, what] : faults) {
      SCOPED_TRACE(std::string(what) + (later_handler_first ? ", other handler installed first" : ""));
      fs::remove(log);
      EXPECT_EXIT(
          {
            setenv("XDG_STATE_HOME", dir_text.c_str(), 1);
            alarm(10);
            if (later_handler_first) install_later_handler();
            install_crash_hooks();
            if (!later_handler_first) install_later_handler();
            reassert_crash_handlers();
            make_fault(fault);
          },
          ::testing::KilledBySignal(SIGSEGV), "");
      EXPECT_EQ(read_file(log), "panicked at unknown:0:0:\nfatal signal SIGSEGV\n");
    }
  }
}

// The later handler's own faults stay its own: the program goes on, and nothing is recorded.
TEST_F(CrashLog, AFaultTheLaterHandlerTakesIsLeftToIt) {
  std::string dir_text = dir.string();
  EXPECT_EXIT(
      {
        setenv("XDG_STATE_HOME", dir_text.c_str(), 1);
        alarm(10);
        install_crash_hooks();
        install_later_handler();
        reassert_crash_handlers();
        g_later_page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile char*>(g_later_page) = 1;
        std::exit(*static_cast<volatile char*>(g_later_page) == 1 ? 7 : 1);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_FALSE(fs::exists(log));
}

}  // namespace
}  // namespace kelvo
