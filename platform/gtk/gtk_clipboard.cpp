/*
 * Encodes a picture as PNG and offers it to other programs on the CLIPBOARD selection as
 * image/png. write_image encodes on the calling thread and passes the bytes to write_png, which
 * posts take_clipboard to the main thread and blocks on a future until GTK has answered. One
 * shared buffer serves the whole path and stays alive until release drops the clipboard's
 * reference.
 */
#include "platform/gtk/gtk_clipboard.h"

#include <future>
#include <memory>
#include <utility>

#include <gtk/gtk.h>

#include "base/translate.h"
#include "base/step_timing.h"
#include "output/png_encoder.h"
#include "platform/gtk/main_thread.h"

namespace kelvo {
namespace {

using Png = std::vector<uint8_t>;

// Lives on write_png's stack and is lent to the main thread: valid only until `taken` is set.
struct Offer {
  std::shared_ptr<const Png> png;
  std::promise<bool> taken;
};

// Other programs ask for the image as often as they like; the PNG was encoded once.
void hand_out(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
  auto* png = static_cast<std::shared_ptr<const Png>*>(data);
  step_timing("copy: handed out");
  gtk_selection_data_set(selection, gdk_atom_intern_static_string("image/png"), 8, (*png)->data(),
                         gint((*png)->size()));
}

void release(GtkClipboard*, gpointer data) { delete static_cast<std::shared_ptr<const Png>*>(data); }

void take_clipboard(Offer* offer) {
  static GtkTargetEntry targets[] = {{const_cast<gchar*>("image/png"), 0, 0}};
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  // The clipboard outlives the offer, so it gets a reference of its own on the heap.
  auto* held = new std::shared_ptr<const Png>(offer->png);
  bool ok = gtk_clipboard_set_with_data(clipboard, targets, G_N_ELEMENTS(targets), hand_out, release, held);
  // When GTK refuses, it calls neither callback, so release would never free `held`.
  if (ok)
    gtk_clipboard_set_can_store(clipboard, targets, G_N_ELEMENTS(targets));
  else
    delete held;
  step_timing("copy: clipboard taken");
  // Last use of `offer`: write_png may return from here on, and the offer goes with it.
  offer->taken.set_value(ok);
}

}  // namespace

Result<void> GtkImageClipboard::write_image(std::vector<uint8_t> rgba, uint32_t width, uint32_t height) {
  step_timing("copy: encoding");
  auto png = encode_png(rgba, width, height);
  if (!png) return fail(png.error());
  step_timing("copy: encoded");
  rgba = {};
  return write_png(std::make_shared<const Png>(std::move(*png)));
}

Result<void> GtkImageClipboard::write_png(std::shared_ptr<const Png> png) {
  Offer offer{std::move(png), {}};
  auto taken = offer.taken.get_future();
  // Runs at once when called on the main thread, else waits for the main loop.
  gtk::post_to_main([&offer] { take_clipboard(&offer); });
  if (!taken.get()) return fail(_("The clipboard is held by another program."));
  return {};
}

}  // namespace kelvo
