/*
 * Runs copy_shot and save_shot against a fake app and checks what reaches the clipboard, the disk,
 * the dialog, the windows and the notifier. Each test builds a CommandCall whose raw body carries
 * the picture bytes and whose headers carry the size or the file name, passes it to the command,
 * then reads the fakes. The app is shared state within a test: a successful copy or save ends the
 * shot, so start_capture must run again before the next one. Dialog answers are queued before the
 * call that uses them. A refused, failed or cancelled command must leave the shot and its editors
 * as they were.
 */
#include "output/copy_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "capture/shot.h"
#include "platform/fake/fake_app.h"

namespace kelvo {
namespace fs = std::filesystem;
namespace {

// Every body byte is 7, so a test can recognise the picture after it has passed through. The
// default window, overlay-1, acts as the caller, which the cancel test expects to get the focus
// back.
CommandCall raw_call(const char* name, std::map<std::string, std::string> headers, std::size_t length,
                     const std::string& window = "overlay-1") {
  CommandCall call{.name = name, .window = window};
  call.raw = RawBody{.bytes = std::vector<uint8_t>(length, 7), .headers = std::move(headers)};
  return call;
}

// Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty string,
// so a missing file shows up as a content mismatch, not as an exception.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Returning a set makes comparisons independent of the directory's listing order. A folder that
// does not exist makes the iterator throw, which fails the test.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// An open shot on two monitors, both editors on screen, the pointer on neither.
struct OutputTest : ::testing::Test {
  OutputTest() {
    // The process id keeps test processes running side by side out of each other's folders.
    // Clearing the folder next removes what an earlier run with the same id may have left.
    root = fs::path(::testing::TempDir()) / ("kelvo-output-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    // Only the path is set: neither Pictures nor the folder below it exists yet, so tests that
    // need files there beforehand create the folders themselves.
    f.platform.folders.pictures = (root / "Pictures").string();
    // The screens must be in place before start_capture. The second one starts at x 4, the
    // position the cancel test expects overlay-1 to have when it returns.
    f.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 4, 2, {1, 1, 1, 255}),
                                  FakeScreenCapture::solid(4, 0, 3, 3, {2, 2, 2, 255})};
    f.platform.display.pointer_at = PointerPosition{-50, -50};
    start_capture(f.app, 0);
    for (auto label : {"overlay-0", "overlay-1"}) f.platform.windows.window(label).visible = true;
    // Drops the events of the setup, so that an empty list later means the command itself sent
    // none.
    f.platform.windows.events.clear();
  }
  ~OutputTest() override { fs::remove_all(root); }

  FakeWindowShell& windows() { return f.platform.windows; }
  // A shot counts as open while its pictures pointer is set; the state is read under its lock.
  bool shot_open() {
    return f.app.shared.current_shot.with_locked([](CurrentShot& s) { return s.pictures != nullptr; }).value();
  }
  // False means that at least one editor is hidden, not both, so a test that needs both hidden has
  // to check each window.
  bool editors_visible() { return windows().window("overlay-0").visible && windows().window("overlay-1").visible; }
  fs::path save_dir() { return root / "Pictures" / "Kelvo"; }
  // The four bytes are no real PNG. Saving must write the body unchanged, so tests simply look for
  // "PNG!" in the file.
  CommandCall save_call(std::string ext = "png", std::string name = "Kelvo 2026-12-14 09-05-07") {
    CommandCall call = raw_call("save_shot", {{"x-ext", ext}, {"x-name", name}}, 0);
    call.raw->bytes = {'P', 'N', 'G', '!'};
    return call;
  }

  fs::path root;
  FakeApp f;
};

TEST_F(OutputTest, CopyPutsThePictureOnTheClipboardAndEndsTheShot) {
  // Header names match whatever their case, and a leading plus is accepted: "+2" by "1" is 2 x 1 x
  // 4 = 8 bytes, exactly the body's length.
  CommandCall call = raw_call("copy_shot", {{"X-Width", "+2"}, {"x-height", "1"}}, 8);
  ASSERT_TRUE(copy_shot(f.app, call));
  ASSERT_TRUE(f.platform.clipboard.image);
  EXPECT_EQ(f.platform.clipboard.image->width, 2u);
  EXPECT_EQ(f.platform.clipboard.image->height, 1u);
  EXPECT_EQ(f.platform.clipboard.image->rgba, std::vector<uint8_t>(8, 7));
  EXPECT_FALSE(shot_open());
  EXPECT_FALSE(windows().window("overlay-0").visible);
  EXPECT_EQ(windows().events.back().first, "shot-end");
  EXPECT_EQ(f.platform.notifier.bodies(), std::vector<std::string>{"Copied. Paste it with Ctrl+V."});
}

TEST_F(OutputTest, RefusedCopiesLeaveTheEditorOpen) {
  using H = std::map<std::string, std::string>;
  struct Case {
    H headers;
    std::size_t length;
    bool json_body;
    std::string error;
  };
  // A 2x2 picture needs 2 x 2 x 4 = 16 bytes, so 15 and 17 are both refused. 4294967296 is one
  // more than 32 bits can hold. 4294967295 does fit, but squared and multiplied by 4 it wraps to 4
  // in 32-bit arithmetic, which is the body length given: a size check done in 32 bits would let
  // it through. A value with a non-ASCII byte counts as a missing header.
  const Case cases[] = {
      {{{"x-width", "2"}}, 8, false, "Missing x-height."},
      {{{"x-height", "2"}}, 16, false, "Missing x-width."},
      {{{"x-width", "6a4"}, {"x-height", "1"}}, 8, false, "invalid digit found in string"},
      {{{"x-width", "-2"}, {"x-height", "1"}}, 8, false, "invalid digit found in string"},
      {{{"x-width", ""}, {"x-height", "1"}}, 8, false, "cannot parse integer from empty string"},
      {{{"x-width", "4294967296"}, {"x-height", "1"}}, 8, false, "number too large to fit in target type"},
      {{{"x-width", "2\xE9"}, {"x-height", "1"}}, 8, false, "Missing x-width."},
      {{{"x-width", "2"}, {"x-height", "2"}}, 16, true, "No picture received."},
      {{{"x-width", "2"}, {"x-height", "2"}}, 15, false, "The picture is incomplete."},
      {{{"x-width", "2"}, {"x-height", "2"}}, 17, false, "The picture is incomplete."},
      {{{"x-width", "4294967295"}, {"x-height", "4294967295"}}, 4, false, "The picture is incomplete."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error + " / " + std::to_string(c.length));
    CommandCall call = raw_call("copy_shot", c.headers, c.length);
    call.raw->json_body = c.json_body;
    EXPECT_EQ(copy_shot(f.app, call).error(), c.error);
  }
  f.platform.clipboard.error = "clipboard is gone";
  // This call is valid, 1 x 1 x 4 = 4 bytes, so the error can only come from the clipboard, and it
  // must be passed on word for word.
  CommandCall call = raw_call("copy_shot", {{"x-width", "1"}, {"x-height", "1"}}, 4);
  EXPECT_EQ(copy_shot(f.app, call).error(), "clipboard is gone");

  // Checked once after all the refusals: they share one shot, so a single case that closed it or
  // sent an event would show here.
  EXPECT_FALSE(f.platform.clipboard.image);
  EXPECT_TRUE(shot_open());
  EXPECT_TRUE(editors_visible());
  EXPECT_TRUE(windows().events.empty());
  EXPECT_TRUE(f.platform.notifier.shown.empty());
}

TEST_F(OutputTest, CopyAndSaveStayQuietWithNotificationsOff) {
  (void)f.app.shared.settings.with_locked([](Settings& s) { s.notifications = false; });
  CommandCall copy = raw_call("copy_shot", {{"x-width", "1"}, {"x-height", "1"}}, 4);
  ASSERT_TRUE(copy_shot(f.app, copy));
  // The copy above ended the shot, so the save needs a new one.
  start_capture(f.app, 0);
  f.platform.dialogs.answers.push_back(std::optional<std::string>((root / "quiet.png").string()));
  CommandCall save = save_call();
  // The result has three outcomes: true when a file was written, false when the user cancelled,
  // and an error otherwise.
  ASSERT_EQ(save_shot(f.app, save), true);
  EXPECT_TRUE(f.platform.notifier.shown.empty());
}

TEST_F(OutputTest, SaveAsksWithTheEditorsHiddenThenWritesAndEndsTheShot) {
  // Both flags are recorded from inside the dialog, because the busy flag is cleared again by the
  // time save_shot returns.
  bool hidden_while_open = false, busy_while_open = false;
  f.platform.dialogs.while_open = [&] {
    hidden_while_open = !windows().window("overlay-0").visible && !windows().window("overlay-1").visible;
    busy_while_open = f.app.shared.busy;
  };
  fs::path chosen = save_dir() / "chosen";
  f.platform.dialogs.answers.push_back(std::optional<std::string>(chosen.string()));
  CommandCall call = save_call();
  ASSERT_EQ(save_shot(f.app, call), true);

  ASSERT_EQ(f.platform.dialogs.save_requests.size(), 1u);
  auto& asked = f.platform.dialogs.save_requests[0];
  EXPECT_EQ(asked.filter_label, "Picture");
  EXPECT_EQ(asked.extension, "png");
  EXPECT_EQ(asked.folder, save_dir().string());
  EXPECT_EQ(asked.suggested_name, "Kelvo 2026-12-14 09-05-07.png");
  EXPECT_TRUE(hidden_while_open);
  EXPECT_TRUE(busy_while_open);

  EXPECT_EQ(read_file(save_dir() / "chosen.png"), "PNG!");
  EXPECT_EQ(std::distance(fs::directory_iterator(save_dir()), fs::directory_iterator()), 1);  // no leftovers
  EXPECT_FALSE(f.app.shared.busy);
  EXPECT_FALSE(shot_open());
  EXPECT_EQ(windows().events.back().first, "shot-end");
  EXPECT_EQ(f.platform.notifier.bodies(), std::vector<std::string>{"Saved: chosen.png"});
}

TEST_F(OutputTest, AnUnusableSaveFolderOffersTheDialogInThePicturesFolder) {
  fs::create_directories(root / "Pictures");
  f.platform.folders.pictures = (root / "Pictures").string();
  // A regular file stands where a parent folder would have to be, so the configured folder can be
  // neither used nor created.
  std::ofstream(root / "file") << "x";
  (void)f.app.shared.settings.with_locked([&](Settings& s) { s.folder = (root / "file" / "shots").string(); });
  f.platform.dialogs.answers.push_back(std::optional<std::string>());  // cancelled
  CommandCall call = save_call();
  ASSERT_EQ(save_shot(f.app, call), false);
  ASSERT_EQ(f.platform.dialogs.save_requests.size(), 1u);
  EXPECT_EQ(f.platform.dialogs.save_requests[0].folder, (root / "Pictures").string());
  EXPECT_TRUE(shot_open());  // the editors come back, as after any cancel
}

TEST_F(OutputTest, SuggestedNameIsCleanedAndFree) {
  fs::create_directories(save_dir());
  std::ofstream(save_dir() / "taken.png") << "x";
  struct Case {
    std::string ext, name, filter_ext, suggested;
  };
  // Only the exact "jpg" selects JPEG here; "JPG", "jpeg" and an empty value fall back to png.
  // Slashes, colons, dots and tabs are dropped from the name, while spaces, digits, hyphens and
  // underscores stay: "a/b:c.d_e-f" becomes "abcd_e-f", and "../.." leaves nothing but the
  // extension. "taken" gets a number because taken.png was created above.
  const Case cases[] = {
      {"jpg", "Kelvo 2026-12-14 09-05-07", "jpg", "Kelvo 2026-12-14 09-05-07.jpg"},
      {"JPG", "a/b:c.d_e-f", "png", "abcd_e-f.png"},
      {"jpeg", "../..", "png", ".png"},
      {"", "tab\there", "png", "tabhere.png"},
      {"png", "taken", "png", "taken (2).png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandCall call = save_call(c.ext, c.name);
    ASSERT_EQ(save_shot(f.app, call), false);  // the fake dialog cancels
    EXPECT_EQ(f.platform.dialogs.save_requests.back().extension, c.filter_ext);
    EXPECT_EQ(f.platform.dialogs.save_requests.back().suggested_name, c.suggested);
  }
}

TEST_F(OutputTest, TypedNamesEndInThePicturesFormat) {
  // The page's bytes are PNG or JPEG already: a name without an extension gets the format's,
  // one naming the other format is given the format's instead, and any other stays.
  fs::create_directories(save_dir());
  struct Case {
    std::string ext, typed, written;
  };
  // The format's own extension is recognised in any case and kept as typed, as in same.JPEG. The
  // leading dot of .hidden does not start an extension, so .png is added, whereas d.e.f already
  // has one and stays.
  const Case cases[] = {{"png", "a", "a.png"},           {"jpg", "b", "b.jpg"},
                        {"png", "c.JPG", "c.png"},       {"png", "c2.jpeg", "c2.png"},
                        {"jpg", "x.png", "x.jpg"},       {"jpg", "x2.PNG", "x2.jpg"},
                        {"jpg", "same.JPEG", "same.JPEG"}, {"png", ".hidden", ".hidden.png"},
                        {"png", "d.e.f", "d.e.f"},       {"jpg", "notes.txt", "notes.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each successful save ends the shot, so every case starts its own.
    start_capture(f.app, 0);
    f.platform.dialogs.answers.push_back(std::optional<std::string>((save_dir() / c.typed).string()));
    CommandCall call = save_call(c.ext);
    ASSERT_EQ(save_shot(f.app, call), true);
    EXPECT_EQ(read_file(save_dir() / c.written), "PNG!");
    EXPECT_EQ(f.platform.notifier.bodies().back(), "Saved: " + c.written);
  }
  // The corrected name must replace the typed one, not be written beside it.
  EXPECT_FALSE(fs::exists(save_dir() / "x.png"));
  EXPECT_FALSE(fs::exists(save_dir() / "c.JPG"));
}

TEST_F(OutputTest, ACorrectedNameNeverReplacesAFileNobodyWasAskedAbout) {
  // The dialog asked about "x.png"; "x.jpg" is there already and stays.
  fs::create_directories(save_dir());
  std::ofstream(save_dir() / "x.jpg") << "mine";
  f.platform.dialogs.answers.push_back(std::optional<std::string>((save_dir() / "x.png").string()));
  CommandCall call = save_call("jpg");
  ASSERT_EQ(save_shot(f.app, call), true);
  EXPECT_EQ(read_file(save_dir() / "x.jpg"), "mine");
  EXPECT_EQ(read_file(save_dir() / "x (2).jpg"), "PNG!");
  // The whole listing is compared, so a leftover temporary file or a stray x.png would also fail.
  EXPECT_EQ(names_in(save_dir()), (std::set<std::string>{"x.jpg", "x (2).jpg"}));
  EXPECT_EQ(f.platform.notifier.bodies().back(), "Saved: x (2).jpg");
}

TEST_F(OutputTest, SaveReplacesAnExistingFileKeepingItsModeAndLinks) {
  fs::create_directories(save_dir());
  // The old content is longer than the new four bytes, so a save that did not shorten the file
  // would leave a tail behind.
  std::ofstream(save_dir() / "old.png") << "a much longer previous content";
  fs::permissions(save_dir() / "old.png", fs::perms::owner_read | fs::perms::owner_write);
  // Both names refer to one file. If saving swapped in a new file under the old name, backup.png
  // would keep the old content; finding the new bytes there shows that the existing file was
  // written to. The link lives outside the save folder to keep it out of the listing below.
  fs::create_hard_link(save_dir() / "old.png", root / "backup.png");
  f.platform.dialogs.answers.push_back(std::optional<std::string>((save_dir() / "old.png").string()));
  CommandCall call = save_call();
  ASSERT_EQ(save_shot(f.app, call), true);
  EXPECT_EQ(windows().operations.back(), "editors unused");  // the shot is over
  EXPECT_EQ(read_file(save_dir() / "old.png"), "PNG!");
  EXPECT_EQ(read_file(root / "backup.png"), "PNG!");
  EXPECT_EQ(fs::status(save_dir() / "old.png").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(names_in(save_dir()), std::set<std::string>{"old.png"});
}

TEST_F(OutputTest, CancelOrFailureBringsTheSameEditorsBack) {
  struct Case {
    const char* name;
    Result<std::optional<std::string>> answer;
    Result<bool> result;
  };
  // The parent folder does not exist, and saving must report that instead of creating it.
  std::string missing = (root / "no-such-folder" / "a.png").string();
  // A name of nothing but dropped characters is suggested as ".png"; kept, it has no name.
  std::string unnamed = (save_dir() / ".png").string(), no_name = save_dir().string() + "/";
  const Case cases[] = {
      {"cancel", std::optional<std::string>{}, false},
      {"unwritable", std::optional<std::string>(missing), fail("Cannot save " + missing + ": No such file or directory")},
      {"dialog failure", fail("not a local file"), fail("not a local file")},
      {"only the extension", std::optional<std::string>(unnamed),
       fail("Cannot save " + unnamed + ": the file name is empty.")},
      {"no name at all", std::optional<std::string>(no_name),
       fail("Cannot save " + no_name + ": the file name is empty.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one app, so the counts start from zero for each and the check below sees
    // only this case's focus changes.
    for (auto label : {"overlay-0", "overlay-1"}) windows().window(label).focus_count = 0;
    f.platform.dialogs.answers.push_back(c.answer);
    CommandCall call = save_call();
    // The operations list is never cleared, so the test compares the count before and after the
    // call.
    auto released_before = std::ranges::count(windows().operations, "editors unused");
    EXPECT_EQ(save_shot(f.app, call), c.result);
    EXPECT_TRUE(editors_visible());
    // The shot goes on: its editors, with what the user drew, must not be let go.
    EXPECT_EQ(std::ranges::count(windows().operations, "editors unused"), released_before);
    EXPECT_TRUE(windows().window("overlay-1").fullscreen);
    // The editor must return to its own monitor, which starts at x 4.
    EXPECT_EQ(windows().window("overlay-1").bounds.x, 4);
    EXPECT_EQ(windows().window("overlay-1").focus_count, 1);  // the caller
    EXPECT_EQ(windows().window("overlay-0").focus_count, 0);
    EXPECT_TRUE(shot_open());
    EXPECT_FALSE(f.app.shared.busy);
  }
  EXPECT_TRUE(windows().events.empty());
  EXPECT_TRUE(f.platform.notifier.shown.empty());
  // The test never creates this folder, so listing it also relies on save_shot having made it.
  EXPECT_EQ(names_in(save_dir()), std::set<std::string>{});  // nothing written, no ".png.png"
}

TEST_F(OutputTest, RefusedSavesNeverOpenTheDialog) {
  struct Case {
    const char* name;
    std::function<void(CommandCall&)> arrange;
    std::string error;
  };
  // The order matters, since changes to the app carry over. The busy flag stays set for the last
  // two cases, yet they still get their own errors, so the empty picture and the missing folder
  // are detected before the busy check.
  const Case cases[] = {
      {"no x-ext", [](CommandCall& c) { c.raw->headers.erase("x-ext"); }, "Missing x-ext."},
      {"no x-name", [](CommandCall& c) { c.raw->headers.erase("x-name"); }, "Missing x-name."},
      {"json body", [](CommandCall& c) { c.raw->json_body = true; }, "No picture received."},
      {"busy", [this](CommandCall&) { f.app.shared.busy = true; }, "Kelvo is busy. Try again."},
      {"empty picture", [](CommandCall& c) { c.raw->bytes.clear(); },
       "Cannot save Kelvo 2026-12-14 09-05-07.png: the picture is empty."},
      {"no pictures folder", [this](CommandCall&) { f.platform.folders.pictures.reset(); }, "unknown path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandCall call = save_call();
    c.arrange(call);
    EXPECT_EQ(save_shot(f.app, call).error(), c.error);
  }
  EXPECT_TRUE(f.platform.dialogs.save_requests.empty());
  EXPECT_TRUE(editors_visible());
  // A refused save must not clear a flag it did not set, or the operation holding it could be
  // joined by a second one.
  EXPECT_TRUE(f.app.shared.busy);  // still held by whoever took it
}

}  // namespace
}  // namespace kelvo
