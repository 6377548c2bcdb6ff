#pragma once
// Editor windows over everything on compositors with layer surfaces (wlroots, KDE): a GTK
// window becomes an overlay-layer surface covering one whole output, above panels and
// full-screen windows, with the keyboard to itself. Main thread only, after gtk_init.
#include <string>

#include "base/result.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _GdkMonitor GdkMonitor;

namespace kelvo {

// Whether the compositor offers layer surfaces (GNOME does not: use full-screen windows there).
bool layer_overlay_supported();

// Makes `window`, not yet shown, an overlay on the output named `output_name` ("HEADLESS-2",
// "DP-1"): anchored on all edges, ignoring other surfaces' exclusive zones, keyboard exclusive.
Result<void> make_layer_overlay(GtkWindow* window, const std::string& output_name);
// The same on a monitor GDK knows.
Result<void> make_layer_overlay(GtkWindow* window, GdkMonitor* monitor);

}  // namespace kelvo
