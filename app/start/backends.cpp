#include "app/start/backends.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "base/translate.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_hotkeys.h"
#include "platform/x11/x11_screen_capture.h"
#include "platform/x11/x11_window_list.h"
#ifdef KELVO_WAYLAND_BACKEND
#include <cstdlib>
#include <filesystem>

#include "platform/capture_roads.h"
#include "platform/config_line_hotkeys.h"
#include "platform/deferred_hotkeys.h"
#include "platform/desktop_shortcuts.h"
#include "platform/gnome/gnome_hotkeys.h"
#include "platform/kde/kwin_screenshot.h"
#include "platform/portal/portal_global_shortcuts.h"
#include "platform/portal/portal_screenshot.h"
#include "platform/portal/portal_screenshot_permission.h"
#include "platform/xdg/current_desktop.h"
#include "platform/gtk/pointer_monitor.h"
#include "platform/wayland/sway_window_list.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wlr_capture_road.h"
#ifdef KELVO_LAYER_OVERLAY
#include "platform/wayland/layer_editor_placement.h"
#include "platform/wayland/layer_overlay.h"
#endif
#endif

namespace kelvo {
namespace {

Result<Backends> open_x11() {
  Backends b;
  b.session = "x11";
  auto hotkeys = X11HotkeyService::connect();
  if (!hotkeys) return fail(hotkeys.error());
  b.hotkeys = std::move(*hotkeys);
  b.screens = std::make_unique<X11ScreenCapture>();
  b.display = std::make_unique<X11Display>();
  b.window_list = std::make_unique<X11WindowList>();
  // X11 capture never paints the pointer itself: capture_screens does, where X11Display says.
  b.paint_pointer_when = [](std::function<bool()>) {};
  return b;
}

#ifdef KELVO_WAYLAND_BACKEND
// The running program's absolute path, for the commands a desktop runs on a key.
std::string own_program() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("kelvo") : self.string();
}

// Shortcuts: the desktop's shortcut portal where it has one (KDE, GNOME 48); else GNOME's own
// keyboard settings, sway's or Hyprland's configuration lines; else the desktop's own
// settings, which Kelvo cannot reach.
std::unique_ptr<HotkeyService> choose_wayland_hotkeys(const std::string& desktop) {
  if (PortalGlobalShortcuts::available()) return std::make_unique<PortalGlobalShortcuts>();
  if (desktop == "gnome" && GnomeCustomKeybindings::available())
    return std::make_unique<GnomeKeybindingHotkeys>(own_program(), std::make_unique<GnomeCustomKeybindings>());
  if (std::getenv("SWAYSOCK"))
    return std::make_unique<ConfigLineHotkeys>(ConfigLineHotkeys::Syntax::Sway, own_program());
  if (std::getenv("HYPRLAND_INSTANCE_SIGNATURE"))
    return std::make_unique<ConfigLineHotkeys>(ConfigLineHotkeys::Syntax::Hyprland, own_program());
  return std::make_unique<DesktopShortcuts>();
}

// The portal may be slow to say whether it offers shortcuts: start-up goes on meanwhile.
std::unique_ptr<HotkeyService> wayland_hotkeys(const std::string& desktop) {
  return std::make_unique<DeferredHotkeys>([desktop] { return choose_wayland_hotkeys(desktop); });
}

Result<Backends> open_wayland() {
  Backends b;
  b.session = "wayland";
  const std::string desktop = desktop_family(std::getenv("XDG_CURRENT_DESKTOP"));

  auto display = std::make_unique<WaylandDisplay>();
  gtk::watch_pointer_monitor();
  display->set_pointer_seen([] { return gtk::last_pointer_monitor(); });

  // The roads to try, fastest first. Each is asked whether the desktop offers it at the first
  // capture; the first that does is kept. KWin's own service on KDE (about 95 ms a monitor),
  // the wlroots protocol, then the portal (GNOME and the rest; 250-450 ms).
  std::vector<std::unique_ptr<CaptureRoad>> roads;
  KwinScreenshot* kwin_road = nullptr;
  if (desktop == "kde") {
    auto kwin = std::make_unique<KwinScreenshot>(*display);
    kwin_road = kwin.get();
    roads.push_back(std::move(kwin));
  }
  auto wlr = std::make_unique<WlrCaptureRoad>();
  WlrCaptureRoad* wlr_road = wlr.get();
  roads.push_back(std::move(wlr));
  roads.push_back(std::make_unique<PortalScreenshot>(*display));
  b.screens = std::make_unique<CaptureRoads>(std::move(roads), _("This desktop offers no screen copy to programs."));
  b.paint_pointer_when = [wlr_road, kwin_road](std::function<bool()> wanted) {
    if (kwin_road) kwin_road->set_pointer_wanted(wanted);
    wlr_road->set_pointer_wanted(std::move(wanted));
  };
  // Wayland does not show programs each other's windows; sway tells where it put them.
  if (const char* sway = std::getenv("SWAYSOCK"); sway && *sway) b.window_list = std::make_unique<SwayWindowList>(*display);
  b.display = std::move(display);
  b.hotkeys = wayland_hotkeys(desktop);
  // GNOME asks the user once whether a program may take screenshots: by the id it knows an
  // unpackaged program by (none) or by Kelvo's application id.
  if (desktop == "gnome")
    b.screenshot_permission = std::make_unique<PortalScreenshotPermission>(std::vector<std::string>{"", "com.maelwick.kelvo"});
#ifdef KELVO_LAYER_OVERLAY
  if (layer_overlay_supported()) b.editor_placement = std::make_unique<LayerEditorPlacement>();
#endif
  if (!b.editor_placement) b.editor_placement = std::make_unique<gtk::MonitorFullscreenPlacement>();
  return b;
}
#endif

}  // namespace

Result<Backends> open_backends() {
  GdkDisplay* display = gdk_display_get_default();
  if (display && GDK_IS_X11_DISPLAY(display)) return open_x11();
#if defined(KELVO_WAYLAND_BACKEND) && defined(GDK_WINDOWING_WAYLAND)
  if (display && GDK_IS_WAYLAND_DISPLAY(display)) return open_wayland();
#endif
  return fail(_("Kelvo runs in X11 and Wayland sessions only."));
}

}  // namespace kelvo
