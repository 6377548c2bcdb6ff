#include "platform/gtk/pin_window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/translate.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/monitors.h"
#include "platform/gtk/pin_pixels.h"
#include "platform/gtk/pin_shadow.h"
#include "platform/pin_zoom.h"

namespace kelvo::gtk {

struct GtkPinBoard::Pin {
  GtkPinBoard* board = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  GtkWidget* menu = nullptr;
  cairo_surface_t* picture = nullptr;  // the picture at 100 %, its device scale the monitor's
  uint32_t width = 0, height = 0;      // physical pixels
  int scale = 1;
  double margin = 0;  // logical pixels around the picture that hold its shadow; 0: no shadow
  int zoom = 100;
  guint zoom_shown = 0;  // the timer that takes the zoom's label away again; 0: not shown
  double scrolled = 0;  // smooth scrolling not yet turned into whole notches
  // A press of the first button, until the pointer moves far enough to make it a drag.
  bool pressed = false;
  double press_x = 0, press_y = 0;

  ~Pin() {
    if (zoom_shown) g_source_remove(zoom_shown);
    if (menu) {
      gtk_widget_destroy(menu);
      g_object_unref(menu);
    }
    if (picture) cairo_surface_destroy(picture);
  }
};

namespace {

using Pin = GtkPinBoard::Pin;

constexpr double kBorder = 1;  // logical pixels, drawn over the picture's edge
constexpr double kBorderRgb[3] = {0xf2 / 255.0, 0x6a / 255.0, 0x2e / 255.0};
constexpr guint kZoomShownMs = 1200;  // how long the zoom's label stays after the last notch

// The picture's size in logical pixels at the pin's zoom.
std::pair<int, int> picture_size(const Pin* pin) {
  return {int(std::ceil(double(zoomed_side(pin->width, pin->zoom)) / pin->scale)),
          int(std::ceil(double(zoomed_side(pin->height, pin->zoom)) / pin->scale))};
}

// Clicks on the shadow go to what lies below, as if it were not there.
void shape_input(Pin* pin) {
  GdkWindow* window = gtk_widget_get_window(pin->window);
  if (!window || pin->margin == 0) return;
  auto [w, h] = picture_size(pin);
  const int m = int(pin->margin);
  cairo_rectangle_int_t inside{m, m, w, h};
  cairo_region_t* region = cairo_region_create_rectangle(&inside);
  gdk_window_input_shape_combine_region(window, region, 0, 0);
  cairo_region_destroy(region);
}

// The window's size for the pin's zoom: the picture and the shadow's margin round it.
void size_to_zoom(Pin* pin) {
  auto [w, h] = picture_size(pin);
  const int m = int(pin->margin);
  gtk_widget_set_size_request(pin->area, w + 2 * m, h + 2 * m);
  gtk_window_resize(GTK_WINDOW(pin->window), w + 2 * m, h + 2 * m);
  shape_input(pin);
}

// Closing from inside one of the window's own handlers (its menu's, above all) waits for the
// handler to return.
void close_later(Pin* pin) {
  // The idle call holds the window and not the pin, because the window may be destroyed, and the
  // pin deleted with it, before the call runs.
  GtkWidget* window = GTK_WIDGET(g_object_ref(pin->window));
  g_idle_add(
      [](gpointer data) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(data));
        g_object_unref(data);
        return G_SOURCE_REMOVE;
      },
      window);
}

// The full picture in physical pixels, whatever the zoom. The flush completes pending drawing
// before the surface's memory is read directly.
std::vector<uint8_t> straight_picture(Pin* pin) {
  cairo_surface_flush(pin->picture);
  return premultiplied_to_rgba(cairo_image_surface_get_data(pin->picture),
                               std::size_t(cairo_image_surface_get_stride(pin->picture)), pin->width, pin->height);
}

// The zoom in the pin's top-left corner, in the pages' panel colours, while it changes.
void draw_zoom_label(GtkWidget* area, cairo_t* cr, int zoom) {
  std::string text = fill(_("{percent} %"), {{"percent", std::to_string(zoom)}});
  PangoLayout* layout = gtk_widget_create_pango_layout(area, text.c_str());
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  const double x = 6, y = 6, pad_x = 8, pad_y = 3;
  cairo_set_source_rgb(cr, 0x20 / 255.0, 0x1f / 255.0, 0x1d / 255.0);
  cairo_rectangle(cr, x, y, tw + 2 * pad_x, th + 2 * pad_y);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0xf5 / 255.0, 0xf1 / 255.0, 0xea / 255.0);
  cairo_move_to(cr, x + pad_x, y + pad_y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

void show_zoom_for_a_moment(Pin* pin) {
  if (pin->zoom_shown) g_source_remove(pin->zoom_shown);
  pin->zoom_shown = g_timeout_add(kZoomShownMs, +[](gpointer data) -> gboolean {
    auto* pin = static_cast<Pin*>(data);
    pin->zoom_shown = 0;
    gtk_widget_queue_draw(pin->area);
    return G_SOURCE_REMOVE;
  }, pin);
}

gboolean on_draw(GtkWidget* area, cairo_t* cr, gpointer data) {
  auto* pin = static_cast<Pin*>(data);
  const double m = pin->margin;
  double w = gtk_widget_get_allocated_width(area) - 2 * m, h = gtk_widget_get_allocated_height(area) - 2 * m;
  if (m > 0) {
    draw_pin_shadow(cr, w, h);
    cairo_translate(cr, m, m);
  }
  // Translucent parts of a picture (a rounded card's corners) show on the page colour.
  cairo_set_source_rgb(cr, 0x17 / 255.0, 0x17 / 255.0, 0x17 / 255.0);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_save(cr);
  double factor = pin->zoom / 100.0;
  cairo_scale(cr, factor, factor);
  cairo_set_source_surface(cr, pin->picture, 0, 0);
  // Pixels stay crisp when enlarged; a reduced picture is smoothed.
  cairo_pattern_set_filter(cairo_get_source(cr), pin->zoom >= 100 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_set_source_rgb(cr, kBorderRgb[0], kBorderRgb[1], kBorderRgb[2]);
  cairo_set_line_width(cr, kBorder);
  cairo_rectangle(cr, kBorder / 2, kBorder / 2, w - kBorder, h - kBorder);
  cairo_stroke(cr);
  if (pin->zoom_shown) draw_zoom_label(area, cr, pin->zoom);
  return TRUE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* pin = static_cast<Pin*>(data);
  // GTK sends an ordinary press before the double one, and that press has set pressed again. It is
  // cleared so that a movement before the delayed close starts no drag.
  if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_2BUTTON_PRESS) {
    pin->pressed = false;
    close_later(pin);
  } else if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) {
    pin->pressed = true;
    pin->press_x = event->x_root;
    pin->press_y = event->y_root;
  } else if (event->button == GDK_BUTTON_SECONDARY && event->type == GDK_BUTTON_PRESS) {
    gtk_menu_popup_at_pointer(GTK_MENU(pin->menu), reinterpret_cast<GdkEvent*>(event));
  }
  return TRUE;
}

gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button == GDK_BUTTON_PRIMARY) static_cast<Pin*>(data)->pressed = false;
  return TRUE;
}

// A press that moves past the drag threshold hands the move to the window manager; a press
// that stays put is a click (and may become a double click).
gboolean on_motion(GtkWidget* window, GdkEventMotion* event, gpointer data) {
  auto* pin = static_cast<Pin*>(data);
  // The button state is checked as well, because the release may have gone to another window and
  // left pressed set.
  if (!pin->pressed || !(event->state & GDK_BUTTON1_MASK)) return FALSE;
  int threshold = 4;
  g_object_get(gtk_widget_get_settings(window), "gtk-dnd-drag-threshold", &threshold, nullptr);
  // The distance is the straight line from the press: with a threshold of 8, a move of 6 across
  // and 6 down is about 8.5 and starts the drag.
  if (std::hypot(event->x_root - pin->press_x, event->y_root - pin->press_y) < threshold) return TRUE;
  // Cleared before the window manager takes over the pointer, as the release may then never arrive
  // here.
  pin->pressed = false;
  gtk_window_begin_move_drag(GTK_WINDOW(window), GDK_BUTTON_PRIMARY, int(pin->press_x), int(pin->press_y),
                             event->time);
  return TRUE;
}

gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  auto* pin = static_cast<Pin*>(data);
  int notches = 0;
  if (event->direction == GDK_SCROLL_UP) notches = 1;
  else if (event->direction == GDK_SCROLL_DOWN) notches = -1;
  else if (event->direction == GDK_SCROLL_SMOOTH) {
    pin->scrolled -= event->delta_y;  // a positive delta scrolls down: smaller
    notches = int(std::trunc(pin->scrolled));
    pin->scrolled -= notches;
  }
  int zoom = zoom_after(pin->zoom, notches);
  if (notches == 0) return TRUE;
  show_zoom_for_a_moment(pin);  // at either end of the range too: it says why nothing changed
  if (zoom != pin->zoom) {
    // The point under the pointer stays under it: the window moves as it grows or shrinks.
    // The picture's corner, not the shadow's, is what the point is measured from.
    auto [old_w, old_h] = picture_size(pin);
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(pin->window), &x, &y);
    const int m = int(pin->margin);
    x += m;
    y += m;
    pin->zoom = zoom;
    size_to_zoom(pin);
    auto [new_w, new_h] = picture_size(pin);
    gtk_window_move(GTK_WINDOW(pin->window), zoom_edge(x, event->x_root - x, old_w, new_w) - m,
                    zoom_edge(y, event->y_root - y, old_h, new_h) - m);
  }
  gtk_widget_queue_draw(pin->area);
  return TRUE;
}

void copy_pin(Pin* pin);

// The C key, also under a layout whose letters are not Latin (the key, not its letter).
bool is_key_c(const GdkEventKey* event) {
  if (gdk_keyval_to_lower(event->keyval) == GDK_KEY_c) return true;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  bool found = false;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(event->window)), GDK_KEY_c,
                                        &keys, &count))
    for (gint i = 0; i < count && !found; ++i) found = keys[i].keycode == event->hardware_keycode;
  g_free(keys);
  return found;
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* pin = static_cast<Pin*>(data);
  if (event->keyval == GDK_KEY_Escape) {
    close_later(pin);
    return TRUE;
  }
  const bool ctrl = (event->state & gtk_accelerator_get_default_mod_mask()) == GDK_CONTROL_MASK;
  if (ctrl && is_key_c(event)) {  // as its menu's Copy
    copy_pin(pin);
    return TRUE;
  }
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* pin = static_cast<Pin*>(data);
  // This deletes the pin, so nothing may use it afterwards.
  pin->board->forget(pin);
}

// An activate handler gets a single data pointer; that carries the function, and the pin travels
// as data on the item itself.
void add_menu_item(Pin* pin, const char* text, void (*run)(Pin*)) {
  GtkWidget* item = gtk_menu_item_new_with_label(text);
  g_object_set_data(G_OBJECT(item), "kelvo-pin", pin);
  g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer run) {
                     reinterpret_cast<void (*)(Pin*)>(run)(static_cast<Pin*>(g_object_get_data(G_OBJECT(item), "kelvo-pin")));
                   }),
                   reinterpret_cast<gpointer>(run));
  gtk_menu_shell_append(GTK_MENU_SHELL(pin->menu), item);
}

void copy_pin(Pin* pin) {
  // The actions are looked up at the click, so set_actions also reaches pins that are already
  // open. Without an action the menu item does nothing.
  if (auto& copy = pin->board->actions().copy) copy(straight_picture(pin), pin->width, pin->height);
}

void save_pin(Pin* pin) {
  if (auto& save = pin->board->actions().save) save(straight_picture(pin), pin->width, pin->height);
}

void build_menu(Pin* pin) {
  // Sinking the floating reference makes the menu the pin's own; ~Pin gives that reference back.
  pin->menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
  add_menu_item(pin, _("Copy"), copy_pin);
  add_menu_item(pin, _("Save…"), save_pin);
  add_menu_item(pin, _("Close"), close_later);
  gtk_widget_show_all(pin->menu);
  gtk_menu_attach_to_widget(GTK_MENU(pin->menu), pin->window, nullptr);
}

// The scale of the monitor under the picture's centre (else its top-left), 1 off every monitor.
int scale_at(const PinPicture& p) {
  auto monitors = current_monitors();
  auto index = monitor_at_physical(monitors, p.x + p.width / 2.0, p.y + p.height / 2.0);
  if (!index) index = monitor_at_physical(monitors, p.x, p.y);
  return index ? monitors[*index].scale : 1;
}

}  // namespace

GtkPinBoard::GtkPinBoard() = default;

GtkPinBoard::~GtkPinBoard() {
  // Destroying a window erases its pin from pins_ through on_destroy and forget, so the loop that
  // destroys walks a separate list.
  std::vector<GtkWidget*> windows;
  for (auto& pin : pins_) windows.push_back(pin->window);
  for (GtkWidget* window : windows) gtk_widget_destroy(window);
}

void GtkPinBoard::set_actions(PinActions actions) { actions_ = std::move(actions); }

Result<void> GtkPinBoard::open(PinPicture picture) {
  // Capturing picture by reference relies on run_on_main returning only once the call has given
  // its result.
  return run_on_main([this, &picture] { return open_on_main(std::move(picture)); });
}

void GtkPinBoard::forget(Pin* pin) {
  std::erase_if(pins_, [pin](const std::unique_ptr<Pin>& p) { return p.get() == pin; });
}

Result<void> GtkPinBoard::open_on_main(PinPicture picture) {
  if (picture.width == 0 || picture.height == 0 || picture.width > 32767 || picture.height > 32767)
    return fail(_("The picture could not be made."));
  auto pin = std::make_unique<Pin>();
  pin->board = this;
  pin->width = picture.width;
  pin->height = picture.height;
  pin->picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(picture.width), int(picture.height));
  if (cairo_surface_status(pin->picture) != CAIRO_STATUS_SUCCESS) return fail(_("The picture could not be made."));
  cairo_surface_flush(pin->picture);
  rgba_to_premultiplied(picture.rgba.data(), picture.width, picture.height, cairo_image_surface_get_data(pin->picture),
                        std::size_t(cairo_image_surface_get_stride(pin->picture)));
  cairo_surface_mark_dirty(pin->picture);
  picture.rgba = {};  // the surface is the pin's only copy
  pin->scale = scale_at(picture);
  cairo_surface_set_device_scale(pin->picture, pin->scale, pin->scale);

  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  pin->window = GTK_WIDGET(window);
  gtk_window_set_title(window, _("Pinned picture"));
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_resizable(window, FALSE);
  // A shadow needs a compositor to blend the margin it is drawn in with the desktop.
  GdkScreen* screen = gtk_window_get_screen(window);
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen); rgba && gdk_screen_is_composited(screen)) {
    gtk_widget_set_visual(GTK_WIDGET(window), rgba);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    pin->margin = kPinShadow;
  }
  pin->area = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(window), pin->area);
  gtk_widget_add_events(pin->window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK |
                                         GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK);
  Pin* p = pin.get();
  g_signal_connect(pin->area, "draw", G_CALLBACK(on_draw), p);
  g_signal_connect(window, "button-press-event", G_CALLBACK(on_button_press), p);
  g_signal_connect(window, "button-release-event", G_CALLBACK(on_button_release), p);
  g_signal_connect(window, "motion-notify-event", G_CALLBACK(on_motion), p);
  g_signal_connect(window, "scroll-event", G_CALLBACK(on_scroll), p);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), p);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), p);
  build_menu(p);

  GdkRectangle place = physical_to_logical(Rect{picture.x, picture.y, picture.width, picture.height}, pin->scale);
  size_to_zoom(p);
  g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget*, gpointer pin) { shape_input(static_cast<Pin*>(pin)); }),
                   p);
  gtk_window_move(window, place.x - int(p->margin), place.y - int(p->margin));
  pins_.push_back(std::move(pin));
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_window_present(window);
  return {};
}

}  // namespace kelvo::gtk
