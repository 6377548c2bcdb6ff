#include "platform/gtk/local_instance.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <glib.h>
#include <gtest/gtest.h>

#include "tests/unit/platform/gtk/scoped_env.h"

namespace kelvo::gtk {
namespace {

struct TempFolder {
  std::string path;
  TempFolder() {
    char pattern[] = "/tmp/kelvo-instance-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
};

TEST(LocalInstance, ASecondClaimIsHandedToTheFirstWhichIsToldOnItsLoop) {
  TempFolder folder;
  auto first = LocalInstance::claim(folder.path);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(*first);
  int second_starts = 0;
  ASSERT_TRUE((*first)->listen([&] { ++second_starts; }).has_value());

  // The second start blocks until the first answers, so it runs beside this thread's loop.
  std::atomic<bool> done = false;
  Result<std::unique_ptr<LocalInstance>> second = fail("not run");
  std::thread starter([&] {
    second = LocalInstance::claim(folder.path);
    done = true;
  });
  while (!done) g_main_context_iteration(nullptr, FALSE);
  starter.join();
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_FALSE(*second);  // handed over: this copy should end
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(second_starts, 1);
}

TEST(LocalInstance, TheLockIsFreeAgainOnceTheFirstHasEnded) {
  TempFolder folder;
  {
    auto first = LocalInstance::claim(folder.path);
    ASSERT_TRUE(first.has_value() && *first);
    ASSERT_TRUE((*first)->listen([] {}).has_value());
  }
  auto next = LocalInstance::claim(folder.path);
  ASSERT_TRUE(next.has_value()) << next.error();
  EXPECT_TRUE(*next);
}

TEST(LocalInstance, ARuntimeFolderOthersCanWriteIsNotUsed) {
  TempFolder runtime, temp;
  chmod(runtime.path.c_str(), 0777);
  Result<std::string> folder;
  {
    testing::ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", runtime.path.c_str());
    env.set("TMPDIR", temp.path.c_str());
    folder = LocalInstance::runtime_folder();
  }
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_TRUE(folder->starts_with(temp.path + "/com.maelwick.kelvo-")) << *folder;
  struct stat st {};
  ASSERT_EQ(stat(folder->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace kelvo::gtk
