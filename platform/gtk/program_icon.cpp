#include "platform/gtk/program_icon.h"

#include <cstdio>
#include <mutex>
#include <string>

#include <gio/gio.h>

#include "platform/gtk/glib_holders.h"

namespace kelvo::gtk {
namespace {

constexpr const char* kIconResource = "/com/maelwick/kelvo/pages/logo-192.png";

// The PNG loader is named: left to guess, GdkPixbuf sniffs the content type, which needs the
// shared MIME database, and that is missing where XDG_DATA_DIRS leaves out /usr/share.
GdkPixbuf* decode_icon(std::string& error) {
  GError* raw = nullptr;
  GBytesPtr bytes(g_resources_lookup_data(kIconResource, G_RESOURCE_LOOKUP_FLAGS_NONE, &raw));
  if (!bytes) {
    error = error_text(raw);
    g_clear_error(&raw);
    return nullptr;
  }
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", &raw));
  if (loader) {
    gsize size = 0;
    auto* data = static_cast<const guchar*>(g_bytes_get_data(bytes.get(), &size));
    bool written = gdk_pixbuf_loader_write(loader.get(), data, size, &raw);
    // A loader is always closed before it is freed; after a failed write only to end it.
    bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &raw : nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (pixbuf) return GDK_PIXBUF(g_object_ref(pixbuf));
  }
  error = error_text(raw, "no picture");
  g_clear_error(&raw);
  return nullptr;
}

}  // namespace

GdkPixbuf* program_icon() {
  static GdkPixbuf* icon = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    icon = decode_icon(error);
    if (!icon) std::fprintf(stderr, "kelvo: the program's icon cannot be shown: %s\n", error.c_str());
  });
  return icon ? GDK_PIXBUF(g_object_ref(icon)) : nullptr;
}

}  // namespace kelvo::gtk
