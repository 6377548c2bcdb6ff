/*
 * Shows the tray icon by one of two roads: a StatusNotifierItem on the session bus or, while that
 * has no host, a GtkStatusIcon with its own menu. Changes of road go through on_host, which the
 * item calls as hosts come and go and the constructor calls itself when there is no bus. It shows
 * or hides the fallback and records the outcome in shown_ for icon_shown. Clicks and menu choices
 * on the fallback end in the callbacks of spec_, whose entries also keep the enabled states.
 */
#include "platform/gtk/gtk_tray.h"

#include <gtk/gtk.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/gtk/program_icon.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/status_notifier_item.h"

namespace kelvo {

namespace {

// Whether an XEmbed system tray manager owns its selection on the default screen.
bool xembed_tray_present() {
  int screen = 0;
  // xcb_connect returns a connection object even on failure, so the error is asked for separately
  // and the disconnect below runs either way. Without an X server the answer is false.
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  bool present = false;
  if (!xcb_connection_has_error(c)) {
    // The selection is named per screen: screen 0 gives _NET_SYSTEM_TRAY_S0. The 1 passed to
    // xcb_intern_atom means "only if it exists", so the question does not create the atom.
    std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, name.size(), name.c_str()), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
      auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
      present = owner && owner->owner != XCB_WINDOW_NONE;
      free(owner);
    }
    free(atom);
  }
  xcb_disconnect(c);
  return present;
}

class GtkTray : public Tray {
 public:
  // Takes over the caller's reference to `icon`, which may be null; the destructor gives it up.
  GtkTray(GdkPixbuf* icon, TraySpec spec) : icon_(icon), spec_(std::move(spec)) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus) {
      sni_ = std::make_unique<StatusNotifierItem>(bus, icon_, spec_, [this](bool host) { on_host(host); });
      g_object_unref(bus);
    } else {
      g_clear_error(&error);
      on_host(false);
    }
  }

  ~GtkTray() override {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (status_icon_) g_object_unref(status_icon_);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (menu_) gtk_widget_destroy(menu_);
    if (icon_) g_object_unref(icon_);
  }

  // No value means that the item is on the bus but has not yet reported whether a host is there.
  std::optional<bool> icon_shown() const override {
    switch (shown_.load()) {
      case Shown::Yes: return true;
      case Shown::No: return false;
      case Shown::Unknown: break;
    }
    return std::nullopt;
  }

  void set_enabled(const std::string& id, bool enabled) override {
    gtk::post_to_main([this, id, enabled] {
      // The entry in spec_ is changed first, because the fallback menu may not exist yet:
      // create_status_icon later builds it from these states.
      for (auto& entry : spec_.menu)
        if (entry.id == id) entry.enabled = enabled;
      if (sni_) sni_->set_enabled(id, enabled);
      if (!menu_) return;
      GList* items = gtk_container_get_children(GTK_CONTAINER(menu_));
      for (GList* i = items; i; i = i->next) {
        const char* item_id = static_cast<const char*>(g_object_get_data(G_OBJECT(i->data), "kelvo-id"));
        // Separators carry no id, and the null test must come before the comparison with a
        // std::string.
        if (item_id && id == item_id) gtk_widget_set_sensitive(GTK_WIDGET(i->data), enabled);
      }
      g_list_free(items);
    });
  }

 private:
  // A StatusNotifierItem host came or went; the XEmbed icon covers the gaps.
  void on_host(bool host) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (host) {
      if (status_icon_) gtk_status_icon_set_visible(status_icon_, FALSE);
      shown_ = Shown::Yes;
      return;
    }
    // Icon and menu are built once, at the first gap without a host, and only hidden and shown
    // after that.
    if (!status_icon_) create_status_icon();
    gtk_status_icon_set_visible(status_icon_, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    const bool xembed = xembed_tray_present();
    // A visible GtkStatusIcon reaches the screen only if a tray manager embeds it, so the
    // manager's presence decides. It is asked again each time the host is lost.
    shown_ = xembed ? Shown::Yes : Shown::No;
    if (!xembed && !said_no_tray_) {
      said_no_tray_ = true;
      std::fprintf(stderr,
                   "kelvo: no tray found; the shortcuts work, and starting kelvo again opens its window\n");
    }
  }

  void create_status_icon() {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    // Without our own icon, GTK's "missing picture" one still gives the user something to click.
    status_icon_ = icon_ ? gtk_status_icon_new_from_pixbuf(icon_) : gtk_status_icon_new_from_icon_name("image-missing");
    gtk_status_icon_set_tooltip_text(status_icon_, spec_.tooltip.c_str());
    gtk_status_icon_set_title(status_icon_, spec_.tooltip.c_str());
    gtk_status_icon_set_name(status_icon_, "kelvo");
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_signal_connect(status_icon_, "button-press-event", G_CALLBACK(on_press), this);
    g_signal_connect(status_icon_, "button-release-event", G_CALLBACK(on_release), this);
    g_signal_connect(status_icon_, "popup-menu", G_CALLBACK(on_popup), this);

    menu_ = gtk_menu_new();
    for (auto& entry : spec_.menu) {
      GtkWidget* item = entry.separator() ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(entry.text.c_str());
      if (!entry.separator()) {
        // The item owns this copy of the id and frees it with itself; set_enabled and on_menu_item
        // find the entry by it.
        g_object_set_data_full(G_OBJECT(item), "kelvo-id", g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, "activate", G_CALLBACK(on_menu_item), this);
        gtk_widget_set_sensitive(item, entry.enabled);
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    }
    gtk_widget_show_all(menu_);
  }

  static TrayButton button_of(guint button) {
    switch (button) {
      case 1: return TrayButton::Left;
      case 2: return TrayButton::Middle;
      case 3: return TrayButton::Right;
      default: return TrayButton::None;
    }
  }

  static gboolean on_press(GtkStatusIcon*, GdkEventButton* e, gpointer data) {
    auto* self = static_cast<GtkTray*>(data);
    // GDK sends the double press in addition to the second plain one, so a double click arrives as
    // Click down, Click up, Click down, DoubleClick down, Click up.
    bool twice = e->type == GDK_2BUTTON_PRESS;
    self->spec_.on_icon({twice ? TrayEventKind::DoubleClick : TrayEventKind::Click, button_of(e->button),
                         TrayButtonState::Down});
    // FALSE lets GTK go on with the press, which for the context-menu button leads to popup-menu
    // and on_popup.
    return FALSE;
  }

  static gboolean on_release(GtkStatusIcon*, GdkEventButton* e, gpointer data) {
    auto* self = static_cast<GtkTray*>(data);
    self->spec_.on_icon({TrayEventKind::Click, button_of(e->button), TrayButtonState::Up});
    return FALSE;
  }

  static void on_popup(GtkStatusIcon*, guint, guint, gpointer data) {
    auto* self = static_cast<GtkTray*>(data);
    // With no event given, GTK places the menu using the event being handled now.
    gtk_menu_popup_at_pointer(GTK_MENU(self->menu_), nullptr);
  }

  static void on_menu_item(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<GtkTray*>(data);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "kelvo-id"));
    if (id) self->spec_.on_menu(id);
  }

  GdkPixbuf* icon_;  // none when it cannot be decoded
  TraySpec spec_;
  std::unique_ptr<StatusNotifierItem> sni_;
  GtkStatusIcon* status_icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
  bool said_no_tray_ = false;
  // Written on the main thread as hosts come and go; the state report reads it anywhere.
  enum class Shown { Unknown, Yes, No };
  std::atomic<Shown> shown_ = Shown::Unknown;
};

}  // namespace

Result<std::unique_ptr<Tray>> create_gtk_tray(TraySpec spec) {
  return std::unique_ptr<Tray>(std::make_unique<GtkTray>(gtk::program_icon(), std::move(spec)));
}

}  // namespace kelvo
