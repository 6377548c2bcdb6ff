/*
 * Pins the text that is handed to a running Kelvo and the answer that comes back. A CliRequest
 * becomes one line of JSON through encode_request; decode_request checks and rebuilds it, or
 * returns the reason as an error. answer_hand_over joins the two directions: it takes a raw line,
 * runs the request against the app and sends back one encoded answer. The last test drives that
 * path with a FakeApp, while the others need no app.
 */
#include "base/hand_over.h"

#include <gtest/gtest.h>

#include <string>

#include "app/cli_requests.h"
#include "platform/fake/fake_app.h"

namespace kelvo {
namespace {

TEST(HandOver, RequestsAreOneLineOfVersionedJson) {
  // The values are command, delay in milliseconds, monitor, output and save. A request is written
  // with the fields that go with its command, so save is left out for full.
  CliRequest full{"full", 1500, {MonitorPick::Index, 2}, "/home/me/a b.png", false};
  EXPECT_EQ(encode_request(full),
            R"({"version":1,"command":"full","delayMs":1500,"monitor":2,"output":"/home/me/a b.png"})");
  // A delay of 0 is still written, an output that is not set is left out, and MonitorPick::All
  // becomes the word all in place of a number.
  EXPECT_EQ(encode_request(CliRequest{"full", 0, {MonitorPick::All, 0}, std::nullopt, false}),
            R"({"version":1,"command":"full","delayMs":0,"monitor":"all"})");
  EXPECT_EQ(encode_request(CliRequest{"shot", 3000}), R"({"version":1,"command":"shot","delayMs":3000})");
  EXPECT_EQ(encode_request(CliRequest{"last", 0, {}, std::nullopt, true}),
            R"({"version":1,"command":"last","save":true})");
  // A default request is show, which carries no other field.
  EXPECT_EQ(encode_request(CliRequest{}), R"({"version":1,"command":"show"})");
  // A line break in a path cannot split the line.
  EXPECT_EQ(encode_request(CliRequest{"full", 0, {}, "/tmp/a\nb.png", false}).find('\n'), std::string::npos);
}

TEST(HandOver, EveryRequestComesBackAsItWasSent) {
  // Several of these sit on the edge of what is accepted: 600000 is the longest delay, 4294967295
  // the largest 32-bit monitor number, the file ending may be in capitals, and a lone dash asks
  // for standard output in place of a path.
  const CliRequest requests[] = {
      {"show"},
      {"shot", 0},
      {"shot", 600000},
      {"window", 1234},
      {"full", 0, {MonitorPick::Pointer, 0}, std::nullopt, false},
      {"full", 5, {MonitorPick::Index, 4294967295u}, "/tmp/a\nb.png", false},
      {"full", 0, {MonitorPick::All, 0}, "/x.jpg", false},
      {"full", 0, {MonitorPick::All, 0}, "/a/B.JPEG", false},
      {"full", 0, {MonitorPick::All, 0}, "-", false},
      {"last", 0, {}, std::nullopt, false},
      {"last", 0, {}, std::nullopt, true},
  };
  for (auto& r : requests) {
    auto back = decode_request(encode_request(r));
    // ASSERT keeps the next check from dereferencing an error.
    ASSERT_TRUE(back) << encode_request(r) << ": " << back.error();
    EXPECT_EQ(*back, r) << encode_request(r);
  }
  // Fields may come in any order, and optional ones may be left out.
  auto reordered = decode_request(R"({"output":"/a.png","command":"full","version":1})");
  ASSERT_TRUE(reordered);
  // Without delayMs and monitor the result has delay 0 and the default monitor pick.
  EXPECT_EQ(*reordered, (CliRequest{"full", 0, {}, "/a.png", false}));
}

TEST(HandOver, MalformedRequestsAreRefusedWithWhatIsWrong) {
  // Limits are tested one step outside: -1 and 600001 for the delay, and 4294967296, which is
  // 2^32, for the monitor. The version must be a whole number in its JSON form too, so 1.0 counts
  // as none. The file ending is judged on the last part of the path and needs a name before it,
  // which rules out both .png alone and a folder called me.png.
  const std::pair<std::string, std::string> cases[] = {
      {"", "The request is not JSON: "},
      {"show", "The request is not JSON: "},
      {R"({"version":1,"command":"shot"} {})", "The request is not JSON: "},
      {"\xEF\xBB\xBF{\"version\":1,\"command\":\"shot\"}", "The request is not JSON: byte-order mark"},
      {R"({"version":1,"command":"shot","command":"full"})", "The request is not JSON: duplicate field `command`"},
      {R"([1,"shot"])", "The request is not a JSON object."},
      {R"("shot")", "The request is not a JSON object."},
      {R"({"command":"shot"})", "The request has no version number."},
      {R"({"version":"1","command":"shot"})", "The request has no version number."},
      {R"({"version":1.0,"command":"shot"})", "The request has no version number."},
      {R"({"version":2,"command":"shot"})",
       "The request is version 2; this Kelvo reads version 1. Quit Kelvo and start it again."},
      {R"({"version":0,"command":"shot"})",
       "The request is version 0; this Kelvo reads version 1. Quit Kelvo and start it again."},
      {R"({"version":1})", "The request names no command."},
      {R"({"version":1,"command":null})", "The request names no command."},
      {R"({"version":1,"command":"Shot"})", "Unknown command \"Shot\"."},
      {R"({"version":1,"command":"quit"})", "Unknown command \"quit\"."},
      {R"({"version":1,"command":"shot","delayMs":-1})", "\"delayMs\" must be a whole number from 0 to 600000."},
      {R"({"version":1,"command":"shot","delayMs":600001})", "\"delayMs\" must be a whole number from 0 to 600000."},
      {R"({"version":1,"command":"shot","delayMs":1.5})", "\"delayMs\" must be a whole number from 0 to 600000."},
      {R"({"version":1,"command":"shot","delayMs":"3"})", "\"delayMs\" must be a whole number from 0 to 600000."},
      {R"({"version":1,"command":"shot","delayMs":1e300})", "\"delayMs\" must be a whole number from 0 to 600000."},
      {R"({"version":1,"command":"full","monitor":-1})",
       "\"monitor\" must be \"pointer\", \"all\" or a monitor number."},
      {R"({"version":1,"command":"full","monitor":4294967296})",
       "\"monitor\" must be \"pointer\", \"all\" or a monitor number."},
      {R"({"version":1,"command":"full","monitor":"left"})",
       "\"monitor\" must be \"pointer\", \"all\" or a monitor number."},
      {R"({"version":1,"command":"full","output":"a.png"})", "\"output\" must be an absolute path."},
      {R"({"version":1,"command":"full","output":""})", "\"output\" must be an absolute path."},
      {R"({"version":1,"command":"full","output":7})", "\"output\" must be an absolute path."},
      {R"({"version":1,"command":"full","output":"/a\u0000.png"})", "\"output\" must be an absolute path."},
      // The running Kelvo checks the ending itself: the client is not trusted to.
      {R"({"version":1,"command":"full","output":"/home/me/x.txt"})",
       "\"output\" must be a .png, .jpg or .jpeg file name."},
      {R"({"version":1,"command":"full","output":"/home/me/x.png.sh"})",
       "\"output\" must be a .png, .jpg or .jpeg file name."},
      {R"({"version":1,"command":"full","output":"/home/me/.png"})",
       "\"output\" must be a .png, .jpg or .jpeg file name."},
      {R"({"version":1,"command":"full","output":"/home/me.png/"})",
       "\"output\" must be a .png, .jpg or .jpeg file name."},
      {R"({"version":1,"command":"last","save":"yes"})", "\"save\": expected a boolean, found a string."},
      {R"({"version":1,"command":"shot","output":"/a.png"})", "\"output\" does not go with \"shot\"."},
      {R"({"version":1,"command":"last","delayMs":5})", "\"delayMs\" does not go with \"last\"."},
      {R"({"version":1,"command":"show","save":true})", "\"save\" does not go with \"show\"."},
      {R"({"version":1,"command":"shot","colour":"red"})", "\"colour\" does not go with \"shot\"."},
      {"{\"version\":1,\"command\":\"full\",\"output\":\"/" + std::string(kMaxHandOverBytes, 'a') + ".png\"}",
       "The request is too long."},
  };
  for (auto& [text, expected] : cases) {
    auto read = decode_request(text);
    ASSERT_FALSE(read) << text;
    // Only the start is compared, because the JSON parser's own words may follow the fixed text.
    // The printed request is cut to 80 characters for the sake of the overlong case.
    EXPECT_TRUE(read.error().starts_with(expected)) << text.substr(0, 80) << "\n -> " << read.error();
  }
}

TEST(HandOver, AnswersCarryOkAndText) {
  EXPECT_EQ(encode_answer({true, "/home/me/a.png"}), R"({"ok":true,"text":"/home/me/a.png"})");
  EXPECT_EQ(encode_answer({false, "No area to repeat yet."}), R"({"ok":false,"text":"No area to repeat yet."})");
  EXPECT_EQ(decode_answer(R"({"text":"","ok":true})"), (HandOverAnswer{true, ""}));
  // An answer must hold exactly ok as a boolean and text as a string; a missing, extra or repeated
  // field is refused.
  for (const char* bad : {"", "ok", R"({"ok":true})", R"({"ok":1,"text":""})", R"({"ok":true,"text":null})",
                          R"({"ok":true,"text":"","more":1})", R"({"ok":true,"ok":false,"text":""})"})
    EXPECT_FALSE(decode_answer(bad)) << bad;
}

// The running Kelvo's side: every line is answered once, unreadable ones with the reason.
TEST(HandOver, TheRunningSideAnswersEveryLineOnce) {
  FakeApp f;
  // Gives the show request a main window to bring up.
  f.platform.windows.windows["main"];
  struct Case {
    std::string request, answer;
  } cases[] = {
      {"garbage", R"({"ok":false,"text":"The request is not JSON: )"},
      {R"({"version":1,"command":"last"})", R"({"ok":false,"text":"No area to repeat yet."})"},
      {R"({"version":1,"command":"show"})", R"({"ok":true,"text":""})"},
      {R"({"version":1,"command":"full","output":"-"})",
       R"({"ok":false,"text":"The request asks for standard output but hands none over."})"},
  };
  for (auto& c : cases) {
    std::vector<std::string> sent;
    // The empty UniqueFd means that no output descriptor came with the request. An output of a
    // lone dash decodes well but then has nowhere to write, so it is refused at this stage and not
    // by decode_request.
    answer_hand_over(f.app, c.request, UniqueFd(), [&](std::string line) { sent.push_back(std::move(line)); });
    ASSERT_EQ(sent.size(), 1u) << c.request;
    EXPECT_TRUE(sent[0].starts_with(c.answer)) << sent[0];
  }
  // The show request is checked by its effect as well, since its answer carries no text.
  EXPECT_TRUE(f.platform.windows.window("main").visible);
}

}  // namespace
}  // namespace kelvo
