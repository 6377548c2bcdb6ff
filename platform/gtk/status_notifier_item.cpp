/*
 * Shows a tray icon by answering D-Bus calls for an org.kde.StatusNotifierItem object and
 * exporting its menu through dbusmenu. The constructor builds the menu, registers the object, then
 * watches for the watcher's name; when that name appears, the item registers with it and reports
 * the host through on_host. From then on hosts pull what they show through on_property, while
 * clicks and menu choices come back through on_method and on_menu_item to the callbacks in the
 * TraySpec. All of these handlers receive the same Impl pointer, so the destructor has to detach
 * them before the Impl goes.
 */
#include "platform/gtk/status_notifier_item.h"

#include <gtk/gtk.h>
#include <libdbusmenu-glib/dbusmenu-glib.h>

#include <string>

namespace kelvo {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
// Used twice, and both uses must agree: the dbusmenu server is created at this path, and the Menu
// property tells hosts to look for it there.
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
// Hosts that theme their icons take this name; the others, and any host while the icon is not
// installed where the icon theme looks, show IconPixmap.
constexpr const char* kSymbolicIcon = "com.maelwick.kelvo-symbolic";

// GDBus routes calls by this description, so a property added here also needs a branch in
// on_property unless an empty string is a fitting answer.
constexpr const char* kItemXml = R"xml(<node>
 <interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
 </interface>
</node>)xml";

// Icon pixmaps travel as ARGB32 in network byte order, one entry per size.
GVariant* pixmaps(GdkPixbuf* icon) {
  GVariantBuilder list;
  // The full array type is given up front because a builder without entries could not infer it; a
  // null icon thus yields a valid empty a(iiay).
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  if (icon) {
    for (int size : {22, 44, 64}) {
      GdkPixbuf* scaled = gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_BILINEAR);
      // Null means there was no memory for the scaled copy; that size is left out and the others
      // are still offered.
      if (!scaled) continue;
      int w = gdk_pixbuf_get_width(scaled), h = gdk_pixbuf_get_height(scaled);
      int stride = gdk_pixbuf_get_rowstride(scaled), channels = gdk_pixbuf_get_n_channels(scaled);
      bool alpha = gdk_pixbuf_get_has_alpha(scaled);
      const guchar* src = gdk_pixbuf_read_pixels(scaled);
      std::string argb(std::size_t(w) * h * 4, '\0');
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Source rows can be padded and pixels take 3 or 4 bytes, so the source steps by stride
          // and channels. The output is tightly packed: for a 22 pixel wide icon, x = 1, y = 1
          // lands at byte (22 + 1) * 4 = 92.
          const guchar* p = src + y * stride + x * channels;
          char* d = &argb[(std::size_t(y) * w + x) * 4];
          // Writing byte by byte, alpha first, gives network order on any machine. An icon without
          // an alpha channel has no p[3], so its pixels are made opaque.
          d[0] = char(alpha ? p[3] : 255);
          d[1] = char(p[0]);
          d[2] = char(p[1]);
          d[3] = char(p[2]);
        }
      // Copies the bytes, so argb may go out of scope at the end of this round.
      GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
      // The @ passes in the array built above as it is; the builder takes over its floating
      // reference, so nothing is left to release here.
      g_variant_builder_add(&list, "(ii@ay)", w, h, bytes);
      g_object_unref(scaled);
    }
  }
  return g_variant_builder_end(&list);
}

}  // namespace

// Its address is handed as user data to the bus object, the name watch and the menu signals, so it
// must stay in one place; the owner keeps it on the heap for that reason.
struct StatusNotifierItem::Impl {
  GDBusConnection* bus = nullptr;
  GdkPixbuf* icon = nullptr;
  TraySpec spec;
  std::function<void(bool)> on_host;
  std::string icon_name;
  guint object_id = 0;
  guint watch_id = 0;
  bool watcher_present = false;
  DbusmenuServer* menu_server = nullptr;
  DbusmenuMenuitem* menu_root = nullptr;

  // The item goes by the connection's unique name. A well-known name of the form
  // org.kde.StatusNotifierItem-<pid>-<n> is unique only through the process id; the bus makes
  // the unique name unique, and every watcher takes it.
  void register_with_watcher() {
    if (!watcher_present) return;
    // Sent without a reply callback: the main loop is not held up, and a refusal or a timeout
    // after 5 seconds goes unnoticed. What on_host hears is only whether the watcher's name has an
    // owner.
    g_dbus_connection_call(bus, kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", g_dbus_connection_get_unique_name(bus)), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr, nullptr);
  }

  // None of the declared methods has an out argument, so an empty reply suits them all.
  // ContextMenu and Scroll get that reply and nothing more.
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                        GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    std::string m = method;
    // Hosts call Activate for a primary (left) click once it is complete.
    if (m == "Activate") self->spec.on_icon({TrayEventKind::Click, TrayButton::Left, TrayButtonState::Up});
    if (m == "SecondaryActivate") self->spec.on_icon({TrayEventKind::Click, TrayButton::Middle, TrayButtonState::Up});
  }

  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                               GError**, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    std::string p = name;
    if (p == "Category") return g_variant_new_string("ApplicationStatus");
    if (p == "Id") return g_variant_new_string("com.maelwick.kelvo");
    if (p == "Title") return g_variant_new_string(self->spec.tooltip.c_str());
    if (p == "Status") return g_variant_new_string("Active");
    if (p == "WindowId") return g_variant_new_int32(0);
    if (p == "IconName") return g_variant_new_string(self->icon_name.c_str());
    if (p == "IconPixmap") return pixmaps(self->icon);
    if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return pixmaps(nullptr);
    // The four fields are icon name, icon pixmaps, title and text; the tooltip goes into the title
    // and the rest stay empty.
    if (p == "ToolTip")
      return g_variant_new("(s@a(iiay)ss)", "", pixmaps(nullptr), self->spec.tooltip.c_str(), "");
    // False tells hosts that a primary click should call Activate rather than open the menu.
    if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (p == "Menu") return g_variant_new_object_path(kMenuPath);
    // GDBus expects a value of the declared type, so only properties of type s may fall through to
    // here.
    return g_variant_new_string("");  // no icon theme path of our own; overlay and attention unused
  }

  static void on_menu_item(DbusmenuMenuitem* item, guint, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // The id was attached to the item in build_menu, so the handler needs no lookup in spec.menu.
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "kelvo-id"));
    if (id) self->spec.on_menu(id);
  }

  void build_menu() {
    menu_server = dbusmenu_server_new(kMenuPath);
    menu_root = dbusmenu_menuitem_new();
    for (auto& entry : spec.menu) {
      DbusmenuMenuitem* item = dbusmenu_menuitem_new();
      if (entry.separator()) {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
      } else {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.text.c_str());
        dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, entry.enabled);
        // The item owns this copy of the id and frees it with itself. Separators get none, which
        // is how set_enabled tells them apart.
        g_object_set_data_full(G_OBJECT(item), "kelvo-id", g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_menu_item), this);
      }
      dbusmenu_menuitem_child_append(menu_root, item);
      // The root took its own reference when the item was appended, so dropping this one leaves
      // the root as owner.
      g_object_unref(item);
    }
    // The root is set once all its children are in, so clients get the whole menu as one layout.
    // The server holds its own reference; menu_root stays ours for set_enabled.
    dbusmenu_server_set_root(menu_server, menu_root);
  }
};

StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, GdkPixbuf* icon, TraySpec spec,
                                       std::function<void(bool)> on_host)
    : impl_(std::make_unique<Impl>()) {
  Impl& i = *impl_;
  // Own references on the bus and the icon, so the caller may drop its own as soon as the
  // constructor returns.
  i.bus = G_DBUS_CONNECTION(g_object_ref(bus));
  i.icon = icon ? GDK_PIXBUF(g_object_ref(icon)) : nullptr;
  i.spec = std::move(spec);
  i.on_host = std::move(on_host);
  // Looked up once, here. Without the themed icon icon_name stays empty for the item's whole life,
  // and hosts fall back to the pixmaps.
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kSymbolicIcon)) i.icon_name = kSymbolicIcon;
  i.build_menu();

  // Parsed at the first construction and kept for the life of the process, so later items share
  // it.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  // The null entry is the property setter: every property in kItemXml is read-only.
  static const GDBusInterfaceVTable vtable = {Impl::on_method, Impl::on_property, nullptr, {}};
  // Comes before the watch, because a host may read the item's properties as soon as the watcher
  // announces it.
  i.object_id = g_dbus_connection_register_object(i.bus, kItemPath, node->interfaces[0], &vtable, &i, nullptr, nullptr);

  // GDBus calls one of the two handlers from the main loop even if nothing changes, so on_host
  // hears the first state shortly after construction. When the watcher restarts, the second
  // handler runs and then the first, which registers the item anew.
  i.watch_id = g_bus_watch_name_on_connection(
      i.bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // Must be set before the next call, which does nothing while it is false.
        self->watcher_present = true;
        self->register_with_watcher();
        if (self->on_host) self->on_host(true);
      },
      [](GDBusConnection*, const gchar*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->watcher_present = false;
        if (self->on_host) self->on_host(false);
      },
      &i, nullptr);
}

// Searches the root's direct children, which is the whole menu since build_menu makes it flat. An
// unknown id changes nothing, and entries sharing an id all change. The list belongs to the root
// and must not be freed here.
void StatusNotifierItem::set_enabled(const std::string& id, bool enabled) {
  GList* items = dbusmenu_menuitem_get_children(impl_->menu_root);
  for (GList* i = items; i; i = i->next) {
    const char* item_id = static_cast<const char*>(g_object_get_data(G_OBJECT(i->data), "kelvo-id"));
    if (item_id && id == item_id)
      dbusmenu_menuitem_property_set_bool(DBUSMENU_MENUITEM(i->data), DBUSMENU_MENUITEM_PROP_ENABLED, enabled);
  }
}

StatusNotifierItem::~StatusNotifierItem() {
  Impl& i = *impl_;
  // The watch and the object go first because their handlers use this Impl. An id of 0 means there
  // is nothing to undo.
  if (i.watch_id) g_bus_unwatch_name(i.watch_id);
  if (i.object_id) g_dbus_connection_unregister_object(i.bus, i.object_id);
  if (i.menu_root) g_object_unref(i.menu_root);
  if (i.menu_server) g_object_unref(i.menu_server);
  if (i.icon) g_object_unref(i.icon);
  // Released last, since unregistering the object above still needs the connection.
  g_object_unref(i.bus);
}

}  // namespace kelvo
