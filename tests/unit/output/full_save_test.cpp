/*
 * Exercises start_full_save and write_new_file against a fake platform and a real temporary
 * folder, then checks what ended up on disk, in the notifier, in the shared busy state and in the
 * caller's callback. Scene holds the fake app with its monitors and folders; a test changes it
 * first, starts a save, then decodes the written file and compares size and pixels. The checks
 * follow the call directly, so they rely on the fake app finishing a save, and one queued behind
 * it, before start_full_save returns. Outcome catches the answer of saves that have a caller. The
 * write_new_file tests need no app, just a folder of their own.
 */
#include "output/full_save.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "output/picture_file.h"
#include "platform/fake/fake_app.h"
#include "tests/unit/output/decoded_picture.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using testing_support::decode_picture;
using testing_support::jpeg_first_quantizer;

// Owns one fresh folder and removes it with its contents at the end. It must not be copied,
// because the copy's destructor would delete the folder under the original.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp needs the six X at the end and replaces them in place, hence a writable string of
    // our own instead of a literal.
    std::string templ = (fs::temp_directory_path() / "kelvo-test-XXXXXX").string();
    path = mkdtemp(templ.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// A file that cannot be opened reads as an empty vector, so a missing picture shows up as a failed
// decode or an emptiness check, not as an exception.
std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A folder that does not exist counts as empty, where directory_iterator would throw; tests can
// thus ask for "nothing saved" without caring whether the folder was made. The names are sorted
// because directory order is unspecified.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  if (fs::exists(dir))
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Two monitors side by side, the right one shorter, in two colours; pictures in ~/Pictures.
struct Scene {
  // Declared before the app so that it is destroyed after it: the folder is still there while the
  // app shuts down.
  TempDir home;
  FakeApp f;
  // Where saves without a path of their own are expected. It is not created here, so its existence
  // shows that a save got as far as writing.
  fs::path folder;

  Scene() {
    f.platform.folders.pictures = (home.path / "Pictures").string();
    folder = home.path / "Pictures" / "Kelvo";
    // The fourth byte of the colours is 0 while the saved pictures are expected to hold 255, which
    // proves that the save makes pixels opaque. The monitors cover x 0 to 39, y 0 to 29 and x 40
    // to 59, y 0 to 9.
    f.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 40, 30, {200, 10, 10, 0}),
                                  FakeScreenCapture::solid(40, 0, 20, 10, {10, 10, 200, 0})};
  }

  // Runs the change under the settings lock. Call it before start_full_save, so that the save sees
  // the new values.
  void set(std::function<void(Settings&)> change) {
    (void)f.app.shared.settings.with_locked([&](Settings& s) { change(s); });
  }

  // An open shot with a visible editor window, as a screenshot in progress leaves it.
  void open_shot() {
    (void)f.app.shared.current_shot.with_locked([](CurrentShot& s) { s.pictures = std::make_shared<const std::vector<ScreenPicture>>(1); });
    // Needed besides the pictures, since shot_open() asks for both.
    f.platform.windows.windows["overlay-0"].visible = true;
  }
  // Turns false as soon as either half is gone, so a false result alone does not prove that the
  // shot was ended properly; the failure test also looks for the "shot-end" event.
  bool shot_open() {
    return *f.app.shared.current_shot.with_locked([](CurrentShot& s) { return s.pictures != nullptr; }) &&
           f.platform.windows.window("overlay-0").visible;
  }
};

// Every test gets a new Scene through this base. Table tests build a further Scene per case, so
// that busy flags, notices and files of one case cannot reach the next.
struct FullSave : ::testing::Test, Scene {};

// The pointer at (45, 5) lies within x 40 to 59 and y 0 to 9, so the blue 20 by 10 picture is due,
// not the red 40 by 30 one.
TEST_F(FullSave, SavesTheMonitorUnderThePointerAsPng) {
  f.platform.display.pointer_at = PointerPosition{45, 5};
  open_shot();
  start_full_save(f.app);

  // The name can be spelt out because time stands still in the fake app; this also makes several
  // saves collide on one name further down.
  const fs::path file = folder / "Kelvo 2026-12-14 09-05-07.png";
  ASSERT_EQ(files_in(folder), std::vector<std::string>{file.filename().string()});
  auto picture = decode_picture(read_file(file));
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(20u, 10u));
  // Walks the picture pixel by pixel, four bytes at a time; a single pixel of the other monitor or
  // a leftover alpha of 0 fails it.
  for (std::size_t i = 0; i < picture->rgba.size(); i += 4)
    ASSERT_EQ(std::vector<uint8_t>(picture->rgba.begin() + i, picture->rgba.begin() + i + 4),
              (std::vector<uint8_t>{10, 10, 200, 255}));
  EXPECT_EQ(f.platform.notifier.bodies(), std::vector<std::string>{"Saved: " + file.filename().string()});
  EXPECT_FALSE(f.app.shared.busy);
  EXPECT_TRUE(shot_open()) << "a successful save leaves an open editor alone";
}

TEST_F(FullSave, FallsBackToTheFirstMonitor) {
  // Below the short right monitor (on none), and with no pointer at all.
  for (std::optional<PointerPosition> pointer : {std::optional(PointerPosition{50, 20}), std::optional<PointerPosition>()}) {
    f.platform.display.pointer_at = pointer;
    // Without this the second round would find the first round's file as well, and the count would
    // be 2.
    fs::remove_all(folder);
    start_full_save(f.app);
    auto files = files_in(folder);
    ASSERT_EQ(files.size(), 1u);
    auto picture = decode_picture(read_file(folder / files[0]));
    ASSERT_TRUE(picture);
    EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(40u, 30u));
  }
}

TEST_F(FullSave, SavesTheMonitorTheDisplaySaysTheUserIsOn) {
  // A desktop that names the monitor without telling where the pointer is; the area is the
  // picture's, or one whose centre lies on it (a slightly different layout report).
  f.platform.display.pointer_at.reset();
  // The second area has its centre at 38 + 13 = 51 and -2 + 7 = 5, which lies on the right monitor
  // although the area equals neither monitor's.
  for (Rect area : {Rect{40, 0, 20, 10}, Rect{38, -2, 26, 14}}) {
    f.platform.display.current = MonitorInfo{area, 1, "DP-2"};
    fs::remove_all(folder);
    start_full_save(f.app);
    auto files = files_in(folder);
    ASSERT_EQ(files.size(), 1u);
    auto picture = decode_picture(read_file(folder / files[0]));
    ASSERT_TRUE(picture);
    EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(20u, 10u));
  }
}

TEST_F(FullSave, JpegFollowsFormatAndQualityRule) {
  for (int quality : {0, 50}) {
    set([&](Settings& s) {
      s.format = "jpg";
      s.quality = uint8_t(quality);
    });
    fs::remove_all(folder);
    start_full_save(f.app);
    const auto bytes = read_file(folder / "Kelvo 2026-12-14 09-05-07.jpg");
    ASSERT_FALSE(bytes.empty());
    // The standard luminance table begins with 16. Quality 50 scales it by 100 percent and leaves
    // 16; quality 1 scales it by 5000 percent to 800, which is capped at 255.
    EXPECT_EQ(jpeg_first_quantizer(bytes), quality == 0 ? 255 : 16) << "quality 0 is written as 1";
    auto picture = decode_picture(bytes);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->has_alpha);
  }
}

TEST_F(FullSave, SavesInTheSameSecondGetNumberedNames) {
  set([](Settings& s) { s.notifications = false; });
  start_full_save(f.app);
  start_full_save(f.app);
  start_full_save(f.app);
  // The first save keeps the plain name and counting starts at (2). The plain name comes last here
  // because a space sorts before a dot.
  EXPECT_EQ(files_in(folder), (std::vector<std::string>{"Kelvo 2026-12-14 09-05-07 (2).png",
                                                        "Kelvo 2026-12-14 09-05-07 (3).png",
                                                        "Kelvo 2026-12-14 09-05-07.png"}));
  EXPECT_TRUE(f.platform.notifier.shown.empty()) << "success is quiet with notifications off";
}

// One press can wait, and just behind a full save that has none waiting: kFullSave turns into
// kFullSaveAndOneMore without a notice. In the other states the press is dropped with one notice
// and the state stays as it was.
TEST_F(FullSave, APressWhileBusyWaitsBehindAFullSaveOrIsTold) {
  const std::string save = "Kelvo is busy with a save; try again once it is done.";
  struct Case {
    const char* name;
    BusyWith holder;
    std::vector<std::string> notices;
    // What busy_with must be once the press has returned.
    BusyWith after;
  };
  const Case cases[] = {
      {"a save dialog", BusyWith::kOther, {save}, BusyWith::kOther},
      {"a capture", BusyWith::kCapture, {"Kelvo is busy with another screenshot."}, BusyWith::kCapture},
      {"a full save", BusyWith::kFullSave, {}, BusyWith::kFullSaveAndOneMore},
      {"a full save with a press behind it", BusyWith::kFullSaveAndOneMore, {save}, BusyWith::kFullSaveAndOneMore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene t;
    // Set by hand with no save really running, so nothing releases it and the state after the
    // press can be inspected.
    t.f.app.shared.busy = true;
    t.f.app.shared.busy_with = c.holder;
    start_full_save(t.f.app);
    // Even an empty folder would mean that the refused press had started to save.
    EXPECT_FALSE(fs::exists(t.folder));
    EXPECT_EQ(t.f.platform.notifier.bodies(), c.notices);
    EXPECT_EQ(t.f.app.shared.busy_with, c.after);
    EXPECT_TRUE(t.f.app.shared.busy) << "the flag belongs to whoever holds it";
  }
}

TEST_F(FullSave, OnePressDuringASaveIsSavedRightAfterItAndTheNextIsTold) {
  set([](Settings& s) { s.notifications = false; });
  bool pressed = false;
  // Two presses while the first save captures, on their own threads in the program.
  f.platform.screens.while_capturing = [&] {
    // The waiting save captures too and runs this hook again. Without the guard it would press
    // twice more, and each follow-up would queue another save.
    if (std::exchange(pressed, true)) return;
    // This press takes the one waiting place; the next finds it occupied and is refused.
    start_full_save(f.app);
    start_full_save(f.app);
  };
  start_full_save(f.app);
  EXPECT_EQ(files_in(folder), (std::vector<std::string>{"Kelvo 2026-12-14 09-05-07 (2).png",
                                                        "Kelvo 2026-12-14 09-05-07.png"}));
  // The refusal is shown although notifications are off, while the two successful saves stay
  // quiet.
  EXPECT_EQ(f.platform.notifier.bodies(),
            std::vector<std::string>{"Kelvo is busy with a save; try again once it is done."});
  EXPECT_FALSE(f.app.shared.busy);
  EXPECT_EQ(f.app.shared.busy_with, BusyWith::kOther);
}

// A waiting press must not inherit the running request: it goes to the default folder with its own
// notification, not to the named path or the command's callback.
TEST_F(FullSave, APressBehindACommandLineSaveGetsTheShortcutsOwnSave) {
  const fs::path named = home.path / "asked.png";
  bool pressed = false;
  f.platform.screens.while_capturing = [&] {
    if (!std::exchange(pressed, true)) start_full_save(f.app);
  };
  int told = 0;
  // Counts calls instead of keeping the last result, so that a second answer, meant for the press,
  // would be noticed.
  start_full_save(f.app, FullSaveRequest{.path = named.string(), .done = [&](Result<std::string>) { ++told; }});
  EXPECT_TRUE(fs::exists(named));
  EXPECT_EQ(told, 1) << "the command hears of its own save only";
  EXPECT_EQ(files_in(folder), std::vector<std::string>{"Kelvo 2026-12-14 09-05-07.png"});
  // One notice for two saves: it belongs to the press, as the command is answered through its
  // callback.
  EXPECT_EQ(f.platform.notifier.bodies(), std::vector<std::string>{"Saved: Kelvo 2026-12-14 09-05-07.png"});
  EXPECT_FALSE(f.app.shared.busy);
}

TEST_F(FullSave, FailuresEndTheShotAndAlwaysNotifyWhatFailed) {
  const fs::path blocker = home.path / "a-file";
  // A regular file in the place of a parent folder makes creating "a-file/shots" fail even for
  // root, which missing write permission would not.
  std::ofstream(blocker) << "x";
  const std::string taking = "Could not take the screenshot. ", saving = "Could not save the screenshot: ";
  struct Case {
    const char* name;
    // Breaks one thing in a scene that is otherwise ready to save; it runs after the shot was
    // opened.
    std::function<void(Scene&)> setup;
    std::string text;
  };
  // A picture taken and then not saved says so, on the road that captures all monitors and
  // on the one that encodes where the capture lends the picture.
  const auto lent = [](Scene& t) {
    t.f.platform.screens.lends = true;
    // The area equals the first monitor's exactly. A merely overlapping one would not be lent and
    // the case would test the usual road again.
    t.f.platform.display.current = MonitorInfo{Rect{0, 0, 40, 30}, 1, "DP-1"};
  };
  const Case cases[] = {
      {"no monitor", [](Scene& t) { t.f.platform.screens.screens.clear(); }, taking + "No monitor found."},
      {"capture fails", [](Scene& t) { t.f.platform.screens.error = "GetImage failed"; },
       taking + "GetImage failed"},
      {"short picture",
       [](Scene& t) {
         // 40 * 30 * 4 is 4800 bytes, so 4799 is the longest picture that is still incomplete.
         t.f.platform.screens.screens[0].picture.pixels.resize(40 * 30 * 4 - 1);
         // Picks the first monitor, the one whose picture was cut short.
         t.f.platform.display.pointer_at = PointerPosition{1, 1};
       },
       taking + "The picture is incomplete."},
      {"no home", [](Scene& t) { t.f.platform.folders.pictures.reset(); }, saving + "unknown path"},
      {"folder under a file",
       [&](Scene& t) { t.set([&](Settings& s) { s.folder = (blocker / "shots").string(); }); },
       saving + "Cannot create " + (blocker / "shots").string() + ": Not a directory"},
      {"lent, folder under a file",
       [&](Scene& t) {
         lent(t);
         t.set([&](Settings& s) { s.folder = (blocker / "shots").string(); });
       },
       saving + "Cannot create " + (blocker / "shots").string() + ": Not a directory"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Scene t;
    // Switched off to show that failures are told regardless of this setting, which silences
    // successes.
    t.set([](Settings& s) { s.notifications = false; });
    t.open_shot();
    k.setup(t);
    start_full_save(t.f.app);
    EXPECT_EQ(t.f.platform.notifier.bodies(), std::vector<std::string>{k.text});
    EXPECT_FALSE(t.shot_open());
    ASSERT_FALSE(t.f.platform.windows.events.empty());
    // Ending the shot has to be the last thing the windows hear of.
    EXPECT_EQ(t.f.platform.windows.events.back().first, "shot-end");
    EXPECT_TRUE(files_in(t.folder).empty());
    EXPECT_FALSE(t.f.app.shared.busy);
  }
}

// What a command-line save ended with.
struct Outcome {
  // Empty until the save answers, which keeps "no answer" apart from an answer that is an error.
  std::optional<Result<std::string>> value;
  // The callback holds a pointer to this object, so the Outcome must stay in place until the save
  // has answered.
  std::function<void(Result<std::string>)> sink() {
    return [this](Result<std::string> r) { value = std::move(r); };
  }
};

// Rows follow each other without padding, four bytes a pixel: (40, 10) in a picture 60 wide starts
// at (10 * 60 + 40) * 4 = 2560. There is no bounds check, so x and y must lie inside.
std::vector<uint8_t> pixel_at(const testing_support::Decoded& p, uint32_t x, uint32_t y) {
  auto at = p.rgba.begin() + (std::size_t(y) * p.width + x) * 4;
  return {at, at + 4};
}

TEST_F(FullSave, AMonitorByNumberOrTheWholeDesktop) {
  // On the left monitor, so a right-hand picture can come from the requested number alone.
  f.platform.display.pointer_at = PointerPosition{1, 1};
  Outcome second, all, missing;
  start_full_save(f.app, FullSaveRequest{.monitor = {MonitorPick::Index, 1}, .done = second.sink()});
  start_full_save(f.app, FullSaveRequest{.monitor = {MonitorPick::All, 0}, .done = all.sink()});
  // Numbers count from 0, so 2 is the first one past the two monitors.
  start_full_save(f.app, FullSaveRequest{.monitor = {MonitorPick::Index, 2}, .done = missing.sink()});

  ASSERT_TRUE(second.value && *second.value && all.value && *all.value);
  // The first star opens the optional, the second the Result, which holds the path of the written
  // file.
  auto one = decode_picture(read_file(**second.value));
  ASSERT_TRUE(one);
  EXPECT_EQ(std::pair(one->width, one->height), std::pair(20u, 10u));
  EXPECT_EQ(pixel_at(*one, 0, 0), (std::vector<uint8_t>{10, 10, 200, 255}));

  // One picture as large as the desktop: each monitor at its place, black where none is.
  auto desktop = decode_picture(read_file(**all.value));
  ASSERT_TRUE(desktop);
  // The box around both monitors: 40 + 20 wide and as high as the taller one.
  EXPECT_EQ(std::pair(desktop->width, desktop->height), std::pair(60u, 30u));
  EXPECT_EQ(pixel_at(*desktop, 39, 29), (std::vector<uint8_t>{200, 10, 10, 255}));
  EXPECT_EQ(pixel_at(*desktop, 40, 0), (std::vector<uint8_t>{10, 10, 200, 255}));
  EXPECT_EQ(pixel_at(*desktop, 59, 9), (std::vector<uint8_t>{10, 10, 200, 255}));
  // The first row below the right monitor, which ends at y 9; the gap is opaque black, not
  // transparent.
  EXPECT_EQ(pixel_at(*desktop, 40, 10), (std::vector<uint8_t>{0, 0, 0, 255}));

  ASSERT_TRUE(missing.value && !*missing.value);
  EXPECT_EQ(missing.value->error(),
            "Could not take the screenshot. There is no monitor 2; this desktop has monitors 0 to 1.");
  // The request for the missing monitor left no file behind.
  EXPECT_EQ(files_in(folder).size(), 2u);
}

TEST_F(FullSave, ADesktopThatCapturesTheCurrentMonitorItselfIsTakenAtItsWord) {
  // KWin's active screen: one capture of that monitor, no monitor question, no capture of all.
  // A monitor number or the whole desktop still captures every monitor.
  f.platform.display.pointer_at = PointerPosition{1, 1};
  // Green occurs on neither monitor, and the pointer is on the left one; a 20 by 10 green picture
  // can therefore come from this capture alone.
  f.platform.screens.current = FakeScreenCapture::solid(40, 0, 20, 10, {0, 90, 0, 0});
  Outcome current, all;
  start_full_save(f.app, FullSaveRequest{.done = current.sink()});
  EXPECT_EQ(f.platform.screens.all_captures.load(), 0);
  start_full_save(f.app, FullSaveRequest{.monitor = {MonitorPick::All, 0}, .done = all.sink()});
  EXPECT_EQ(f.platform.screens.all_captures.load(), 1);

  ASSERT_TRUE(current.value && *current.value) << (current.value ? current.value->error() : "no answer");
  auto picture = decode_picture(read_file(**current.value));
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(20u, 10u));
  EXPECT_EQ(pixel_at(*picture, 19, 9), (std::vector<uint8_t>{0, 90, 0, 255}));  // made opaque
  ASSERT_TRUE(all.value && *all.value);
}

TEST_F(FullSave, TheMonitorUnderThePointerIsEncodedWhereTheCaptureLendsIt) {
  // No picture of every monitor: one monitor, finished (opaque, the cursor painted in) and
  // encoded in the capture's own memory, as PNG or JPEG; the same file as the usual road gives.
  f.platform.screens.lends = true;
  f.platform.display.pointer_at = PointerPosition{45, 5};
  set([](Settings& s) { s.captureCursor = true; });
  Outcome png, jpeg, all;
  start_full_save(f.app, FullSaveRequest{.path = (home.path / "lent.png").string(), .done = png.sink()});
  start_full_save(f.app, FullSaveRequest{.path = (home.path / "lent.jpg").string(), .done = jpeg.sink()});
  EXPECT_EQ(f.platform.screens.all_captures.load(), 0);
  EXPECT_EQ(f.platform.screens.lent_captures.load(), 2);
  // Sends the same pointer and cursor settings down the usual road, to have a picture to compare
  // with.
  f.platform.screens.lends = false;
  start_full_save(f.app, FullSaveRequest{.path = (home.path / "usual.png").string(), .done = all.sink()});
  EXPECT_EQ(f.platform.screens.all_captures.load(), 1);

  ASSERT_TRUE(png.value && *png.value && jpeg.value && *jpeg.value && all.value && *all.value);
  auto lent = decode_picture(read_file(home.path / "lent.png"));
  auto usual = decode_picture(read_file(home.path / "usual.png"));
  ASSERT_TRUE(lent && usual);
  EXPECT_EQ(std::pair(lent->width, lent->height), std::pair(20u, 10u));
  // Compares decoded pixels, not the bytes of the files.
  EXPECT_EQ(lent->rgba, usual->rgba);
  EXPECT_EQ(pixel_at(*lent, 19, 9), (std::vector<uint8_t>{10, 10, 200, 255}));
  // Counts the pixels that differ from the far corner, which was just checked to have the
  // monitor's own colour. At least one is enough, so the test does not depend on the cursor's
  // shape.
  int cursor_pixels = 0;
  for (uint32_t y = 0; y < lent->height; ++y)
    for (uint32_t x = 0; x < lent->width; ++x) cursor_pixels += pixel_at(*lent, x, y) != pixel_at(*lent, 19, 9);
  EXPECT_GT(cursor_pixels, 0) << "the cursor at (45, 5) is painted in";
  auto as_jpeg = decode_picture(read_file(home.path / "lent.jpg"));
  ASSERT_TRUE(as_jpeg);
  EXPECT_EQ(std::pair(as_jpeg->width, as_jpeg->height), std::pair(20u, 10u));
}

// The two cases end differently: when no monitor has the named area the save goes on along the
// usual road, but an error from the capture is final and reaches the caller.
TEST_F(FullSave, ALentCaptureThatFailsSaysSoAndOneThatHasNoSuchMonitorFallsBack) {
  f.platform.screens.lends = true;
  f.platform.display.pointer_at = PointerPosition{45, 5};
  f.platform.display.current = MonitorInfo{Rect{38, -2, 26, 14}, 1, "DP-2"};  // no monitor's exact area
  Outcome fallback, failed;
  start_full_save(f.app, FullSaveRequest{.done = fallback.sink()});
  ASSERT_TRUE(fallback.value && *fallback.value) << fallback.value->error();
  EXPECT_EQ(f.platform.screens.lent_captures.load(), 0);
  auto picture = decode_picture(read_file(**fallback.value));
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(20u, 10u));  // picked as before

  // With no monitor named, the pointer decides again, the setup that took the lent road in the
  // test before.
  f.platform.display.current.reset();
  f.platform.screens.error = "The X server went away.";
  start_full_save(f.app, FullSaveRequest{.done = failed.sink()});
  ASSERT_TRUE(failed.value && !*failed.value);
  EXPECT_EQ(failed.value->error(), "Could not take the screenshot. The X server went away.");
}

// A named path is taken literally: if it exists the save fails, with no numbered name as in the
// save folder.
TEST_F(FullSave, ToANamedFileItNeverOverwritesAndTellsOnlyTheCaller) {
  const fs::path taken = home.path / "taken.png";
  std::ofstream(taken) << "mine";
  Outcome over, fresh, jpeg;
  start_full_save(f.app, FullSaveRequest{.path = taken.string(), .done = over.sink()});
  start_full_save(f.app, FullSaveRequest{.path = (home.path / "new.png").string(), .done = fresh.sink()});
  // The ending decides the format, in capitals too, whatever the format setting says.
  start_full_save(f.app, FullSaveRequest{.path = (home.path / "new.JPEG").string(), .done = jpeg.sink()});

  ASSERT_TRUE(over.value && !*over.value);
  EXPECT_EQ(over.value->error(), "Cannot save " + taken.string() + ": File exists");
  EXPECT_EQ(read_file(taken), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  ASSERT_TRUE(fresh.value && *fresh.value);
  EXPECT_EQ(**fresh.value, (home.path / "new.png").string());
  auto png = decode_picture(read_file(home.path / "new.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(std::pair(png->width, png->height), std::pair(40u, 30u));
  auto jpg = read_file(home.path / "new.JPEG");
  ASSERT_GE(jpg.size(), 3u);
  // A JPEG stream starts with these bytes, so the content matches the ending and is not a PNG
  // under another name.
  EXPECT_EQ(std::vector<uint8_t>(jpg.begin(), jpg.begin() + 3), (std::vector<uint8_t>{0xFF, 0xD8, 0xFF}));
  EXPECT_TRUE(f.platform.notifier.shown.empty());
  EXPECT_FALSE(fs::exists(folder)) << "the save folder is not touched";
}

TEST(WriteNewFile, TakesTheNextNameWhenTheFileAppearedMeanwhile) {
  TempDir dir;
  const fs::path taken = dir.path / "shot.png";
  std::ofstream(taken) << "someone else's";
  const std::vector<uint8_t> bytes = {1, 2, 3};
  // The last argument supplies another name once the first turns out to exist; the result is the
  // path really written, which callers must use instead of the one they asked for.
  auto written = write_new_file(taken.string(), bytes, [&] { return (dir.path / "shot (2).png").string(); });
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, (dir.path / "shot (2).png").string());
  EXPECT_EQ(read_file(*written), bytes);
  EXPECT_EQ(read_file(taken), (std::vector<uint8_t>{'s', 'o', 'm', 'e', 'o', 'n', 'e', ' ', 'e', 'l', 's', 'e', '\'', 's'}));
}

// SIGXFSZ would end the process by default. While it is ignored, the write past the limit returns
// an error that the code can handle.
TEST(WriteNewFile, AFailedWriteLeavesNoPartialFile) {
  TempDir dir;
  const fs::path path = dir.path / "big.png";
  // A file-size limit makes the write fail part way, as a full disk would.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Lowers just the soft limit, which an unprivileged process may raise again. 4096 of the 100000
  // bytes fit, so the file exists when the write fails.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  auto written = write_new_file(path.string(), std::vector<uint8_t>(100000, 7), [] { return std::string(); });
  // Restored before the first assertion, since a failing ASSERT returns at once and would leave
  // the limit on the rest of the test program.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, SIG_DFL);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "File too large");
  EXPECT_FALSE(fs::exists(path));

  // A file that exists beforehand is never written over nor removed.
  std::ofstream(path) << "keep";
  // The callback keeps offering the same taken name; the call has to give up instead of trying
  // forever.
  auto refused = write_new_file(path.string(), std::vector<uint8_t>{1}, [&] { return path.string(); });
  EXPECT_FALSE(refused);
  EXPECT_EQ(read_file(path).size(), 4u);
}

// To a client's standard output: PNG whatever the format setting, nothing else told, and the
// descriptor closed once written, so that whoever reads it sees the end. A reader that has gone
// is an error, not the end of the program.
TEST_F(FullSave, ToAStreamItWritesPngAndClosesItOrSaysWhyNot) {
  set([](Settings& s) { s.format = "jpg"; });
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Outcome streamed;
  // UniqueFd takes over the writing end, so the test must not close it. The whole PNG has to fit
  // into the pipe's buffer, as reading starts after the save has returned.
  start_full_save(f.app, FullSaveRequest{.stream = std::make_shared<UniqueFd>(ends[1]), .done = streamed.sink()});
  ASSERT_TRUE(streamed.value && *streamed.value) << streamed.value->error();
  EXPECT_EQ(**streamed.value, "");
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  // Ends when read returns 0, which happens once no writing end is open; a descriptor left open
  // would make this hang.
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  close(ends[0]);  // reached: the writing end was closed
  auto png = decode_picture(bytes);
  ASSERT_TRUE(png);
  EXPECT_EQ(std::pair(png->width, png->height), std::pair(40u, 30u));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));

  ASSERT_EQ(pipe(ends), 0);
  // With the reader gone, writing gives EPIPE, and SIGPIPE must not end the process.
  close(ends[0]);
  Outcome gone;
  start_full_save(f.app, FullSaveRequest{.stream = std::make_shared<UniqueFd>(ends[1]), .done = gone.sink()});
  ASSERT_TRUE(gone.value && !*gone.value);
  EXPECT_EQ(gone.value->error(), "Cannot write to standard output: Broken pipe");
  EXPECT_TRUE(f.platform.notifier.shown.empty());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(f.app.shared.busy.load());
}

}  // namespace
}  // namespace kelvo
