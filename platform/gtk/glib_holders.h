#pragma once
// RAII holders for GLib objects, so every early return and thrown error releases them.
#include <memory>
#include <string>

#include <glib-object.h>

namespace kelvo::gtk {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GBytesUnref {
  void operator()(GBytes* b) const {
    if (b) g_bytes_unref(b);
  }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// A GError's message as Kelvo error text (the message is what the user reads).
inline std::string error_text(const GError* e, const char* fallback = "unknown error") {
  return e && e->message ? std::string(e->message) : std::string(fallback);
}

}  // namespace kelvo::gtk
