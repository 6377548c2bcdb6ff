#pragma once
// The small platform interfaces the logic is written against. Real back-ends live in
// platform/gtk and platform/x11, test doubles in platform/fake; only start-up picks one.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/image.h"

namespace kelvo {

class WindowShell;
class WindowList;
class Tray;
class PinBoard;

struct Notification {
  std::string title;  // what happened
  std::string body;
  // A picture saved on disk (absolute path): its image where the server shows images, and
  // "Open" and "Open folder" where it offers actions. Empty: none.
  std::string file;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Shows a desktop notification. Never blocks for long; failures are dropped.
  virtual void notify(const Notification& note) = 0;
};

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens a web address in the default browser.
  virtual Result<void> open_uri(const std::string& uri) = 0;
  // Opens a folder in the file manager.
  virtual Result<void> open_folder(const std::string& path) = 0;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Folder picker: the chosen path, nothing when cancelled, or an error text.
  // Opens in `start` when it is an existing folder.
  virtual Result<std::optional<std::string>> pick_folder(const std::string& start) = 0;
  // Save dialog with one filter (label, extension), a start folder and a suggested name.
  virtual Result<std::optional<std::string>> save_file(const std::string& filter_label, const std::string& extension,
                                                       const std::string& folder, const std::string& suggested_name) = 0;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Takes the clipboard with one image, straight RGBA rows from the top.
  virtual Result<void> write_image(std::vector<uint8_t> rgba, uint32_t width, uint32_t height) = 0;
  // The same with the image already encoded as a PNG file; the clipboard keeps these bytes.
  virtual Result<void> write_png(std::shared_ptr<const std::vector<uint8_t>> png) = 0;
};

class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual Result<void> enable() = 0;
  virtual Result<void> disable() = 0;
  virtual Result<bool> is_enabled() = 0;
};

// A shortcut value: a modifier set and one key, by its canonical name ("X", "PrintScreen", "F5").
enum Modifier : uint8_t { kCtrl = 1, kAlt = 2, kShift = 4, kSuper = 8 };
struct Shortcut {
  uint8_t modifiers = 0;
  std::string key;
  bool operator==(const Shortcut&) const = default;
};

// What a global shortcut does. The logic says which shortcut each action has; the back-end
// decides how to bind it (a key grab, a desktop's own shortcut service) and reports presses
// by action.
enum class ShortcutAction : uint8_t { Shot, Full };

// Where the desktop keeps Kelvo's shortcuts when Kelvo cannot bind keys itself, for Options.
struct DesktopShortcutSetup {
  // "": Kelvo binds them (key grab, shortcut portal). "gnome": the desktop's keyboard settings,
  // which Kelvo writes once the user agrees. "sway", "hyprland": lines the user pastes into
  // the compositor's configuration.
  std::string desktop;
  bool written = false;            // "gnome": Kelvo's entries are in the desktop's settings
  std::vector<std::string> lines;  // "sway", "hyprland": one per bound shortcut
};

class HotkeyService {
 public:
  virtual ~HotkeyService() = default;
  // Called on the service's own thread for every press of a bound shortcut.
  using Handler = std::function<void(ShortcutAction action)>;
  virtual void set_handler(Handler handler) = 0;
  // Where the desktop answers in its own time, bind() returns before the binding is done;
  // a binding that then fails (refused, or no answer) is told here, on the service's thread.
  using LateFailure = std::function<void(ShortcutAction action, const Shortcut& shortcut, const std::string& reason)>;
  virtual void set_late_failure_handler(LateFailure handler) { (void)handler; }
  // Binds an action to a shortcut; fails with a text when the shortcut cannot be had
  // (another program holds it, no key gives it, another action has it already).
  virtual Result<void> bind(ShortcutAction action, const Shortcut& shortcut) = 0;
  virtual void unbind_all() = 0;
  // True when another program holds the shortcut now; false where that cannot be known
  // (a desktop that binds the shortcuts answers when they are bound). Binds nothing.
  virtual bool held_elsewhere(const Shortcut& shortcut) { (void)shortcut; return false; }
  // Ends the service's thread: once this returns no handler call runs or starts, whatever
  // the handler reaches may go. Later calls do nothing.
  virtual void stop() = 0;
  // Where the desktop keeps the shortcuts; the default: Kelvo binds them itself.
  virtual DesktopShortcutSetup desktop_setup() { return {}; }
  // Lets Kelvo write the bound shortcuts into the desktop's own settings, now and from now
  // on (the user asked for it). Nothing to do where Kelvo binds them itself.
  virtual Result<void> write_to_desktop() { return {}; }
};

// Every monitor's picture at once, each with its place, scale and name. Nothing is kept
// between calls on the caller's side: monitors may come and go in between.
class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  // In the display server's monitor order; pixels as in ScreenPicture (alpha not yet fixed).
  virtual Result<std::vector<MonitorPicture>> capture_all() = 0;
  // The monitor the user is on, where the desktop captures just that one in one step and
  // knows best which it is (KWin's active screen); nothing where it does not, and the caller
  // captures every monitor and picks one.
  virtual Result<std::optional<MonitorPicture>> capture_current() { return std::nullopt; }

  // Each monitor's picture in turn (in capture_all's order), or only the one whose area is
  // `only`, lent for the length of `use` in memory the capture keeps for the next one: straight
  // RGBA rows (alpha not yet fixed) and then `room` spare bytes, all the caller's to change until
  // `use` returns. No fresh picture-sized buffer is needed (slow to touch after an idle spell):
  // a full-screen save encodes the picture where it lies, an editor shows it from there. Returns
  // false, without calling `use`, where the back-end keeps no such memory or `only` is no
  // monitor's area now; the caller then captures as usual.
  struct Lent {
    std::span<uint8_t> bytes;  // width * height * 4 + room
    int32_t x = 0, y = 0;      // the monitor's place in physical desktop pixels
    uint32_t width = 0, height = 0;
    float scale = 1;
  };
  virtual Result<bool> capture_in_place(const std::optional<Rect>& only, std::size_t room,
                                        const std::function<void(Lent&)>& use) {
    (void)only, (void)room, (void)use;
    return false;
  }
  // Whether capture_in_place can lend anything at all (asked before looking up a monitor).
  virtual bool can_capture_in_place() { return false; }
};

// A desktop that lets programs take screenshots only once the user allowed it (GNOME asks
// the first time one is taken, and remembers the answer).
class ScreenshotPermission {
 public:
  enum class State { Granted, Refused, NotAsked };
  virtual ~ScreenshotPermission() = default;
  virtual Result<State> state() = 0;
  // Has the desktop ask the user (an earlier refusal is forgotten first, as the user asked
  // again); blocks until the user answers. True when allowed.
  virtual Result<bool> ask() = 0;
};

// One monitor as the display describes it.
struct MonitorInfo {
  Rect area;  // physical desktop pixels
  float scale = 1;
  std::string name;
};

// The monitors and where the user is. May be called from any thread; each call asks the
// display server on the calling thread.
class Display {
 public:
  virtual ~Display() = default;
  // In the display server's order (the order capture_all gives the pictures in).
  virtual Result<std::vector<MonitorInfo>> monitors() = 0;
  // The pointer in physical desktop pixels; fails where the desktop does not tell.
  virtual Result<PointerPosition> pointer() = 0;
  // The monitor the user is on: under the pointer where the pointer is known.
  virtual Result<MonitorInfo> current_monitor() = 0;
};

class KnownFolders {
 public:
  virtual ~KnownFolders() = default;
  // $XDG_CONFIG_HOME or ~/.config; nothing when there is no home.
  virtual std::optional<std::string> config_dir() = 0;
  // The XDG pictures folder, else ~/Pictures; nothing when there is no home.
  virtual std::optional<std::string> pictures_dir() = 0;
  // $TMPDIR or /tmp.
  virtual std::optional<std::string> temp_dir() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() = 0;
  // Local time formatted by a strftime pattern.
  virtual std::string format_local(std::chrono::system_clock::time_point t, const std::string& pattern) = 0;
};

// The seconds left before a delayed capture, shown where the user looks and never captured.
class CountdownDisplay {
 public:
  virtual ~CountdownDisplay() = default;
  // Shows the seconds left in a corner of the monitor under the pointer, or updates them.
  // While it is shown, Escape pressed anywhere calls on_escape (on any thread).
  virtual void show(uint32_t seconds, std::function<void()> on_escape) = 0;
  // Takes it off the screen; returns once the screen shows what lay below it.
  virtual void hide() = 0;
};

// Where work leaves the calling thread: detached threads for captures and saves,
// a small pool for background commands. The fake runs work inline or on demand.
class Threads {
 public:
  virtual ~Threads() = default;
  virtual void spawn(std::function<void()> work) = 0;
  // The same on a thread that yields the processor to the program's other work.
  virtual void spawn_low_priority(std::function<void()> work) = 0;
  virtual void run_task(std::function<void()> work) = 0;
  virtual void sleep_ms(uint64_t ms) = 0;
  // For the program's end: no work starts any more (queued tasks are dropped) and the work
  // under way gets up to `patience` to finish. False when some is still running then.
  virtual bool stop(std::chrono::milliseconds patience) = 0;
};

struct Services {
  WindowShell* windows = nullptr;
  Notifier* notifier = nullptr;
  Opener* opener = nullptr;
  Dialogs* dialogs = nullptr;
  Clipboard* clipboard = nullptr;
  Autostart* autostart = nullptr;
  HotkeyService* hotkeys = nullptr;
  ScreenCapture* screens = nullptr;
  KnownFolders* folders = nullptr;
  Clock* clock = nullptr;
  Threads* threads = nullptr;
  CountdownDisplay* countdown = nullptr;  // none: a delay passes without being shown
  Tray* tray = nullptr;                   // set once the tray is built
  WindowList* window_list = nullptr;      // nothing: windows cannot be picked
  Display* display = nullptr;
  PinBoard* pins = nullptr;               // nothing: pictures cannot be pinned
  ScreenshotPermission* screenshot_permission = nullptr;  // none: nothing to allow here
};

}  // namespace kelvo
