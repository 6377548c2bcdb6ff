/*
 * Made-up millisecond clock values are fed to PageLoadWatch, so no test sleeps. Loads are started,
 * some are reported, and take_overdue is then called just before and exactly at a deadline to show
 * which labels come back, how long they waited and on which attempt.
 */
#include "platform/page_load_watch.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

std::vector<std::string> labels(const std::vector<OverduePage>& due) {
  std::vector<std::string> out;
  for (auto& p : due) out.push_back(p.label);
  return out;
}

TEST(PageLoadWatch, OnlyAPageThatHasNotReportedIsDueAndOnlyOnceItsTimeRunsOut) {
  PageLoadWatch watch(5000, 40000);
  watch.load_started("main", 1000);
  watch.load_started("about", 1000);
  watch.load_started("overlay-0", 2000);
  watch.reported("about");
  EXPECT_EQ(watch.next_deadline(), 6000u);

  // 5999 is one short of 1000 + 5000; a page is due at the exact millisecond of its deadline, not
  // after it.
  EXPECT_TRUE(watch.take_overdue(5999).empty());
  auto due = watch.take_overdue(6000);
  ASSERT_EQ(labels(due), std::vector<std::string>{"main"});
  EXPECT_EQ(due[0].waited_ms, 5000u);
  EXPECT_EQ(due[0].attempt, 1u);
  // "main" now waits anew, from 6000 with 10 s; the editor runs out first.
  EXPECT_EQ(watch.next_deadline(), 7000u);
  EXPECT_EQ(labels(watch.take_overdue(7000)), std::vector<std::string>{"overlay-0"});
  // overlay-0 began its second wait at 7000 with 10 s, so it is due at 17000 and the call at 16000
  // returns main alone.
  EXPECT_TRUE(watch.take_overdue(15999).empty());
  EXPECT_EQ(labels(watch.take_overdue(16000)), std::vector<std::string>{"main"});

  watch.reported("main");
  watch.reported("overlay-0");
  EXPECT_EQ(watch.next_deadline(), std::nullopt);
  EXPECT_TRUE(watch.take_overdue(1000000).empty());
}

TEST(PageLoadWatch, PatienceDoublesUpToItsLimitAndAReportStartsItOver) {
  PageLoadWatch watch(5000, 20000);
  watch.load_started("main", 0);
  std::vector<uint64_t> waited;
  uint64_t now = 0;
  for (int i = 0; i < 4; ++i) {
    // The clock jumps from deadline to deadline: 5000, 15000, 35000, 55000.
    now = *watch.next_deadline();
    auto due = watch.take_overdue(now);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].attempt, unsigned(i + 1));
    waited.push_back(due[0].waited_ms);
    // Starting the load again keeps the attempt count and the longer patience; a report is what
    // resets both.
    watch.load_started("main", now);  // the reload it asked for
  }
  EXPECT_EQ(waited, (std::vector<uint64_t>{5000, 10000, 20000, 20000}));

  watch.reported("main");
  watch.load_started("main", now);
  auto due = watch.take_overdue(now + 5000);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].waited_ms, 5000u);
  EXPECT_EQ(due[0].attempt, 1u);
}

TEST(PageLoadWatch, AReportWithoutALoadChangesNothing) {
  PageLoadWatch watch(5000, 40000);
  watch.reported("main");
  EXPECT_EQ(watch.next_deadline(), std::nullopt);
  EXPECT_TRUE(watch.take_overdue(100000).empty());
}

}  // namespace
}  // namespace kelvo
