/*
 * Checks the tray menu's entries, what choosing each one does and which icon events take a shot.
 * Recorder supplies callbacks that write a line to done instead of acting. Tests compare the whole
 * list, so an extra or repeated action fails as surely as a missing one.
 */
#include "app/tray_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo {
namespace {

// Records what each action was asked to do, as one line per request.
struct Recorder {
  std::vector<std::string> done;
  // The callbacks are matched to TrayActions by position. Capture and countdown both take a
  // uint64_t, so swapping them would still compile but mix up the two actions. Each callback holds
  // this, so the Recorder must outlive the actions it hands out.
  TrayActions actions() {
    return TrayActions{
        [this](uint64_t ms) { done.push_back("capture " + std::to_string(ms)); },
        [this](const std::string& view) { done.push_back("app " + view); },
        [this] { done.push_back("about"); },
        [this] { done.push_back("help"); },
        [this](int status) { done.push_back("quit " + std::to_string(status)); },
        [this](uint64_t ms) { done.push_back("countdown " + std::to_string(ms)); },
        [this] { done.push_back("copy last area"); },
    };
  }
};

TEST(TrayMenu, EntriesInOrderWithTheirTexts) {
  // Each entry becomes "id:text", with " (off)" added when it is disabled, as "again" is in the
  // menu built here.
  std::vector<std::string> lines;
  for (auto& e : tray_menu())
    lines.push_back(e.separator() ? "---" : e.id + ":" + e.text + (e.enabled ? "" : " (off)"));
  EXPECT_EQ(lines, (std::vector<std::string>{"shot:Take a screenshot", "delay:Screenshot in 3 seconds",
                                             "again:Copy last area again (off)", "open:Open Kelvo",
                                             "options:Options", "about:About", "help:Help", "---", "quit:Quit"}));
}

// "delay" asks for 3000, the three seconds its text promises. Identifiers match exactly: "Quit",
// "shot " and the empty one do nothing.
TEST(TrayMenu, EachIdentifierDoesItsOneThing) {
  struct Case {
    std::string id, expected;
  } cases[] = {
      {"shot", "capture 250"}, {"delay", "countdown 3000"}, {"again", "copy last area"},
      {"open", "app home"}, {"options", "app options"}, {"about", "about"},
      {"help", "help"},        {"quit", "quit 0"},   {"Quit", ""},             {"", ""},
      {"shot ", ""},
  };
  for (auto& c : cases) {
    Recorder r;
    on_tray_menu(r.actions(), c.id);
    EXPECT_EQ(r.done, c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected})
        << "id '" << c.id << "'";
  }
}

// A click arrives as a press and a release. Only the release counts, so one click does not take
// two shots.
TEST(TrayIcon, OnlyALeftReleaseTakesAShot) {
  using K = TrayEventKind;
  using B = TrayButton;
  using S = TrayButtonState;
  struct Case {
    TrayIconEvent event;
    bool captures;
  } cases[] = {
      {{K::Click, B::Left, S::Up}, true},       {{K::Click, B::Left, S::Down}, false},
      {{K::Click, B::Right, S::Up}, false},     {{K::Click, B::Middle, S::Up}, false},
      {{K::DoubleClick, B::Left, S::Up}, false}, {{K::Enter, B::None, S::None}, false},
      {{K::Move, B::None, S::None}, false},     {{K::Leave, B::None, S::None}, false},
  };
  for (auto& c : cases) {
    Recorder r;
    on_tray_icon(r.actions(), c.event);
    EXPECT_EQ(r.done, c.captures ? std::vector<std::string>{"capture 250"} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kelvo
