// The shot and output commands as pages reach them: through the dispatcher's table.
#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "capture/shot.h"
#include "platform/fake/fake_app.h"

namespace kelvo {
namespace {

// Runs commands through dispatch_with and a filled table, so argument checks and reply conversion
// are tested together with the handlers. The single 2×1 monitor keeps the expected pixel reply
// down to 8 bytes.
struct ShotWireTest : ::testing::Test {
  ShotWireTest() {
    add_shot_commands(table);
    add_output_commands(table);
    f.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 2, 1, {9, 8, 7, 255})};
    f.platform.folders.pictures = ::testing::TempDir() + "kelvo-wire";
  }
  // The reply arrives through a callback that writes to a local, so a command has to answer before
  // dispatch_with returns. With no answer the check fails, and the caller still gets a
  // CommandError to work with.
  CommandReply call(CommandCall c) {
    std::optional<CommandReply> got;
    dispatch_with(table, f.app, std::move(c), [&](CommandReply r) { got = std::move(r); });
    EXPECT_TRUE(got) << "unanswered";
    return got.value_or(CommandError{"unanswered"});
  }
  CommandReply call(const char* name, const char* window, nlohmann::json args = nlohmann::json::object()) {
    return call(CommandCall{.name = name, .window = window, .args = std::move(args)});
  }
  static std::string error_of(const CommandReply& r) {
    auto* e = std::get_if<CommandError>(&r);
    return e ? e->text : "(no error)";
  }
  // Converts ordered JSON to plain JSON, so comparisons ignore key order. An error reply becomes
  // the text "(not json)", so it cannot pass where null is expected.
  static nlohmann::json json_of(const CommandReply& r) {
    auto* j = std::get_if<nlohmann::ordered_json>(&r);
    return j ? nlohmann::json(*j) : nlohmann::json("(not json)");
  }

  CommandTable table;
  FakeApp f;
};

TEST_F(ShotWireTest, AnswersKeepTheirWireShapes) {
  EXPECT_EQ(json_of(call("take_shot", "main")), nullptr);
  // A null reply alone would not prove that a picture was taken, and the calls below need an open
  // shot.
  ASSERT_TRUE(f.app.shared.current_shot.with_locked([](CurrentShot& s) { return s.pictures != nullptr; }).value());

  EXPECT_EQ(json_of(call("shot_info", "overlay-0")),
            nlohmann::json::parse(R"({"id": 1, "width": 2, "height": 1, "previous": null, "windows": [],
                                     "windowsError": null, "selectWindow": false, "pointer": null})"));
  auto pixels = call("shot_pixels", "overlay-0");
  ASSERT_TRUE(std::holds_alternative<RawBytes>(pixels));
  auto bytes = std::get<RawBytes>(pixels).data();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), (std::vector<uint8_t>{9, 8, 7, 255, 9, 8, 7, 255}));
  EXPECT_EQ(error_of(call("shot_pixels", "main")), "Not an editor window.");
  EXPECT_EQ(error_of(call("overlay_ready", "about")), "Not an editor window.");

  // Three depths of refusal, each with its own text: the key is absent, its value is null, or the
  // record lacks a field.
  EXPECT_EQ(error_of(call("remember_selection", "overlay-0")),
            "command remember_selection missing required key selection");
  EXPECT_EQ(error_of(call("remember_selection", "overlay-0", {{"selection", nullptr}})),
            "invalid args `selection` for command `remember_selection`: expected a selection record, found null");
  EXPECT_EQ(error_of(call("remember_selection", "overlay-0", {{"selection", {{"shape", "rect"}, {"x", 0}}}})),
            "invalid args `selection` for command `remember_selection`: missing `y`");
  EXPECT_EQ(json_of(call("remember_selection", "overlay-0",
                         {{"selection", {{"shape", "full"}, {"x", 0}, {"y", 0}, {"w", 2}, {"h", 1}}}})),
            nullptr);
  EXPECT_EQ(json_of(call("overlay_ready", "overlay-0")), nullptr);

  // A cancelled save answers false, not an error, and leaves the shot open for the copy below.
  CommandCall save{.name = "save_shot", .window = "overlay-0"};
  save.raw = RawBody{.bytes = {1}, .headers = {{"x-ext", "png"}, {"x-name", "n"}}};
  EXPECT_EQ(json_of(call(save)), false);  // the fake dialog cancels

  CommandCall copy{.name = "copy_shot", .window = "overlay-0"};
  // 2 × 1 pixels × 4 bytes = 8, the length that the headers promise.
  copy.raw = RawBody{.bytes = std::vector<uint8_t>(8, 1), .headers = {{"x-width", "2"}, {"x-height", "1"}}};
  EXPECT_EQ(json_of(call(copy)), nullptr);
  // The copy has already ended the shot, and close_overlays still answers null.
  EXPECT_EQ(json_of(call("close_overlays", "overlay-0")), nullptr);
  EXPECT_EQ(error_of(call("shot_pixels", "overlay-0")), "The screenshot is gone.");
}

}  // namespace
}  // namespace kelvo
