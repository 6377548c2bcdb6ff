/*
 * Checks how CaptureRoads tries its roads in order, keeps the first that opens and passes on that
 * road's pictures or errors. ScriptedRoad counts how often it is opened and captured from, and
 * Roads holds plain pointers to both, so a test can change a road between captures and see which
 * ones were asked.
 */
#include "platform/capture_roads.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A road that opens once `offered` is set and hands back one picture named after itself.
struct ScriptedRoad : CaptureRoad {
  ScriptedRoad(std::string n, bool o) : label(std::move(n)), offered(o) {}
  std::string label;
  bool offered;
  std::optional<std::string> capture_error;
  int opens = 0, captures = 0;

  std::string name() const override { return label; }
  Result<void> open() override {
    ++opens;
    if (!offered) return fail(label + " is not here");
    return {};
  }
  Result<std::vector<MonitorPicture>> capture_all() override {
    ++captures;
    if (capture_error) return fail(*capture_error);
    return std::vector<MonitorPicture>{{ScreenPicture{}, 1, label}};
  }
  bool captures_current = false;
  Result<std::optional<MonitorPicture>> capture_current() override {
    // An empty optional is a success without a picture, distinct from a failed Result.
    if (!captures_current) return std::nullopt;
    return std::optional<MonitorPicture>(MonitorPicture{ScreenPicture{}, 1, label + " current"});
  }
};

struct Roads {
  ScriptedRoad* first;
  ScriptedRoad* second;
  CaptureRoads roads;
  static Roads make(bool first_offered, bool second_offered) {
    auto a = std::make_unique<ScriptedRoad>("first", first_offered);
    auto b = std::make_unique<ScriptedRoad>("second", second_offered);
    // Taken before the moves, which leave a and b null. The roads themselves stay where they are
    // on the heap, so these pointers hold as long as the CaptureRoads that owns them.
    ScriptedRoad *pa = a.get(), *pb = b.get();
    std::vector<std::unique_ptr<CaptureRoad>> list;
    list.push_back(std::move(a));
    list.push_back(std::move(b));
    return Roads{pa, pb, CaptureRoads(std::move(list), "No road here.")};
  }
};

// Folds success and failure into one string, so a single comparison checks either.
std::string captured_by(CaptureRoads& roads) {
  auto pictures = roads.capture_all();
  return pictures ? pictures->at(0).name : "error: " + pictures.error();
}

TEST(CaptureRoads, TheFirstRoadThatOpensIsKeptForTheSession) {
  auto r = Roads::make(false, true);
  EXPECT_EQ(r.roads.road_in_use(), "");
  EXPECT_EQ(captured_by(r.roads), "second");
  r.first->offered = true;  // a road passed over is not asked again once another is kept
  EXPECT_EQ(captured_by(r.roads), "second");
  // The one open is the refusal during the first capture; the second capture went straight to the
  // kept road.
  EXPECT_EQ(r.first->opens, 1);
  EXPECT_EQ(r.second->opens, 1);
  EXPECT_EQ(r.roads.road_in_use(), "second");
}

TEST(CaptureRoads, TheCurrentMonitorComesFromTheKeptRoadWhereItOffersIt) {
  auto r = Roads::make(false, true);
  auto none = r.roads.capture_current();  // opens the road first, when none is kept yet
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  r.second->captures_current = true;
  auto current = r.roads.capture_current();
  ASSERT_TRUE(current && *current);
  EXPECT_EQ((*current)->name, "second current");
  EXPECT_EQ(r.second->opens, 1);
}

TEST(CaptureRoads, NoRoadGivesTheMissingTextAndIsAskedAgainNextTime) {
  auto r = Roads::make(false, false);
  EXPECT_EQ(captured_by(r.roads), "error: No road here.");
  EXPECT_EQ(r.first->captures + r.second->captures, 0);
  r.second->offered = true;
  EXPECT_EQ(captured_by(r.roads), "second");
  // One open for each capture: finding no road is not remembered, so the search starts again from
  // the first.
  EXPECT_EQ(r.first->opens, 2);
}

TEST(CaptureRoads, AFailureOnTheKeptRoadIsReportedAsItIs) {
  auto r = Roads::make(true, true);
  r.first->capture_error = "The compositor could not copy output DP-1.";
  EXPECT_EQ(captured_by(r.roads), "error: The compositor could not copy output DP-1.");
  // The second road would have opened, but a failed capture does not make CaptureRoads fall back
  // to it. The first stays kept and serves again once its error is gone.
  EXPECT_EQ(r.second->opens, 0);
  r.first->capture_error.reset();
  EXPECT_EQ(captured_by(r.roads), "first");
}

}  // namespace
}  // namespace kelvo
