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
#include "platform/capture_roads.h"
#include "platform/desktop_shortcuts.h"
#include "platform/gtk/pointer_monitor.h"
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
Result<Backends> open_wayland() {
  Backends b;
  b.session = "wayland";
  // The roads to try, fastest first. Each is asked whether the desktop offers it at the first
  // capture; the first that does is kept.
  std::vector<std::unique_ptr<CaptureRoad>> roads;
  auto wlr = std::make_unique<WlrCaptureRoad>();
  WlrCaptureRoad* wlr_road = wlr.get();
  roads.push_back(std::move(wlr));
  b.screens = std::make_unique<CaptureRoads>(std::move(roads), _("This desktop offers no screen copy to programs."));
  b.paint_pointer_when = [wlr_road](std::function<bool()> wanted) { wlr_road->set_pointer_wanted(std::move(wanted)); };

  auto display = std::make_unique<WaylandDisplay>();
  gtk::watch_pointer_monitor();
  display->set_pointer_seen([] { return gtk::last_pointer_monitor(); });
  b.display = std::move(display);
  b.hotkeys = std::make_unique<DesktopShortcuts>();
  // No window list: Wayland does not show programs each other's windows.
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
