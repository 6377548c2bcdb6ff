/*
 * Checks how settings become registered shortcuts, with a fake platform in place of the desktop.
 * Tests pass Settings to apply_hotkeys, which returns a pair, shot first and full second. They
 * then compare two places that can differ: the shortcuts the platform holds and the record kept
 * under a lock in the shared state. Pausing makes the two differ on purpose, as it empties the
 * registrations and leaves the record alone.
 */
#include "hotkeys/apply_hotkeys.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/fake/fake_app.h"

namespace kelvo {
namespace {

const Shortcut kAltShiftX{kAlt | kShift, "X"};
const Shortcut kShiftPrint{kShift, "PrintScreen"};

// Copies the record while the lock is held, so the comparisons run after it is released.
RegisteredHotkeys recorded(App& app) {
  return app.shared.hotkeys.with_locked([](RegisteredHotkeys& h) { return h; }).value();
}

TEST(ApplyHotkeys, RegistersBothDefaultsAndRecordsThem) {
  FakeApp f;
  EXPECT_EQ(apply_hotkeys(f.app, Settings{}), std::make_pair(true, true));
  EXPECT_EQ(f.platform.hotkeys.registered(), (std::vector<Shortcut>{kAltShiftX, kShiftPrint}));
  EXPECT_EQ(recorded(f.app).shot, kAltShiftX);
  EXPECT_EQ(recorded(f.app).full, kShiftPrint);
}

TEST(ApplyHotkeys, OneShortcutHeldElsewhereLeavesTheOtherWorking) {
  FakeApp f;
  f.platform.hotkeys.held_by_others = {kAltShiftX};
  EXPECT_EQ(apply_hotkeys(f.app, Settings{}), std::make_pair(false, true));
  EXPECT_EQ(f.platform.hotkeys.registered(), (std::vector<Shortcut>{kShiftPrint}));
  EXPECT_EQ(recorded(f.app).shot, std::nullopt);
  EXPECT_EQ(recorded(f.app).full, kShiftPrint);

  // Applying again replaces the earlier outcome: Shift+PrintScreen was registered above, and now
  // it must leave both the platform and the record.
  f.platform.hotkeys.held_by_others = {kShiftPrint};
  EXPECT_EQ(apply_hotkeys(f.app, Settings{}), std::make_pair(true, false));
  EXPECT_EQ(f.platform.hotkeys.registered(), (std::vector<Shortcut>{kAltShiftX}));
  EXPECT_EQ(recorded(f.app).shot, kAltShiftX);
  EXPECT_EQ(recorded(f.app).full, std::nullopt);
}

TEST(ApplyHotkeys, SwitchedOffIsOkAndUnparsableIsNot) {
  FakeApp f;
  Settings s;
  s.shotEnabled = false;
  s.shotKey = "not a shortcut";  // ignored while off
  s.fullKey = "Win+X";           // on, but the parser refuses it
  // A shortcut that is switched off reports true with nothing recorded, so true alone does not
  // mean registered.
  EXPECT_EQ(apply_hotkeys(f.app, s), std::make_pair(true, false));
  EXPECT_TRUE(f.platform.hotkeys.registered().empty());
  EXPECT_EQ(recorded(f.app).shot, std::nullopt);
  EXPECT_EQ(recorded(f.app).full, std::nullopt);
}

TEST(ApplyHotkeys, TextFromTheFileIsRegisteredWhenItParsesEvenIfNotUsable) {
  FakeApp f;
  Settings s;
  s.shotKey = "Option+X";
  // shortcut_usable turns down both forms, Option as a modifier word and Shift with a letter, but
  // apply_hotkeys goes by the parser.
  s.fullKey = "Shift+A";
  EXPECT_EQ(apply_hotkeys(f.app, s), std::make_pair(true, true));
  EXPECT_EQ(recorded(f.app).shot, (Shortcut{kAlt, "X"}));
  EXPECT_EQ(recorded(f.app).full, (Shortcut{kShift, "A"}));
}

TEST(ApplyHotkeys, PoisonedLockRecordsNothingButStillRegisters) {
  FakeApp f;
  // An exception thrown inside with_locked passes through to the caller and leaves the lock
  // poisoned for the rest of the test.
  EXPECT_THROW((void)f.app.shared.hotkeys.with_locked([](RegisteredHotkeys&) { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(apply_hotkeys(f.app, Settings{}), std::make_pair(true, true));
  EXPECT_EQ(f.platform.hotkeys.registered().size(), 2u);
  EXPECT_TRUE(f.app.shared.hotkeys.poisoned());
}

TEST(PauseHotkeys, UnregistersButKeepsTheRecordThenRestoresFromLiveSettings) {
  FakeApp f;
  f.platform.hotkeys.held_by_others = {kShiftPrint};
  apply_hotkeys(f.app, Settings{});

  pause_hotkeys(f.app, true);
  EXPECT_TRUE(f.platform.hotkeys.registered().empty());
  EXPECT_EQ(recorded(f.app).shot, kAltShiftX);  // the report keeps showing the last registration
  EXPECT_EQ(recorded(f.app).full, std::nullopt);

  // The live settings changed meanwhile and the other program let go of its shortcut.
  Settings live;
  // The full key keeps its default, so resuming must pick up one changed shortcut and one that
  // failed earlier.
  live.shotKey = "Ctrl+F9";
  (void)f.app.shared.settings.with_locked([&](Settings& s) { s = live; });
  f.platform.hotkeys.held_by_others.clear();
  pause_hotkeys(f.app, false);
  EXPECT_EQ(f.platform.hotkeys.registered(), (std::vector<Shortcut>{{kCtrl, "F9"}, kShiftPrint}));
  EXPECT_EQ(recorded(f.app).shot, (Shortcut{kCtrl, "F9"}));
  EXPECT_EQ(recorded(f.app).full, kShiftPrint);
}

}  // namespace
}  // namespace kelvo
