#pragma once
// The program's icon (windows, the tray's icon and its StatusNotifierItem pixmaps), decoded
// once from the pages bundle.
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace kelvo::gtk {

// A new reference to the icon, or nullptr when it cannot be decoded: the reason is written to
// standard error once, and everything that shows the icon goes on without it.
GdkPixbuf* program_icon();

}  // namespace kelvo::gtk
