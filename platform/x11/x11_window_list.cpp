#include "platform/x11/x11_window_list.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "base/translate.h"

namespace kelvo {
namespace {

constexpr const char* kNoList = N_("Windows cannot be picked: the window manager does not list them.");

template <class T>
struct Reply {
  T* ptr = nullptr;
  explicit Reply(T* p) : ptr(p) {}
  ~Reply() { std::free(ptr); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  T* operator->() const { return ptr; }
  explicit operator bool() const { return ptr != nullptr; }
};

// The 32-bit values of a property of the expected type; nothing when it is unset, of
// another type or format (a broken client's), or could not be read.
std::optional<std::vector<uint32_t>> values32(xcb_connection_t* c, xcb_get_property_cookie_t cookie,
                                              xcb_atom_t type) {
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
  if (!reply || reply->type != type || reply->format != 32) return std::nullopt;
  auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.ptr));
  return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.ptr) / 4);
}

xcb_get_property_cookie_t ask(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                              uint32_t count) {
  return xcb_get_property(c, 0, w, property, type, 0, count);
}

}  // namespace

struct X11WindowList::Connection {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  // The atoms in the order of kAtomNames.
  xcb_atom_t client_list_stacking = 0, frame_extents = 0, wm_state = 0, wm_state_hidden = 0, wm_pid = 0,
             wm_desktop = 0, current_desktop = 0;

  ~Connection() {
    if (c) xcb_disconnect(c);
  }
};

X11WindowList::X11WindowList(const char* display, uint32_t own_pid) : own_pid_(own_pid) {
  if (display) {
    display_ = display;
    display_from_env_ = false;
  }
}

X11WindowList::~X11WindowList() = default;

uint32_t X11WindowList::current_pid() { return uint32_t(getpid()); }

Result<X11WindowList::Connection*> X11WindowList::connect() {
  if (connection_ && !xcb_connection_has_error(connection_->c)) return connection_.get();
  connection_.reset();
  auto conn = std::make_unique<Connection>();
  int screen_number = 0;
  conn->c = xcb_connect(display_from_env_ ? nullptr : display_.c_str(), &screen_number);
  if (xcb_connection_has_error(conn->c)) return fail(_("Windows cannot be picked: cannot connect to the X display."));
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn->c));
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return fail(_("Windows cannot be picked: the X display has no screen."));
  conn->root = it.data->root;

  const std::array<std::pair<const char*, xcb_atom_t*>, 7> atoms = {{
      {"_NET_CLIENT_LIST_STACKING", &conn->client_list_stacking},
      {"_NET_FRAME_EXTENTS", &conn->frame_extents},
      {"_NET_WM_STATE", &conn->wm_state},
      {"_NET_WM_STATE_HIDDEN", &conn->wm_state_hidden},
      {"_NET_WM_PID", &conn->wm_pid},
      {"_NET_WM_DESKTOP", &conn->wm_desktop},
      {"_NET_CURRENT_DESKTOP", &conn->current_desktop},
  }};
  std::array<xcb_intern_atom_cookie_t, atoms.size()> cookies;
  for (std::size_t i = 0; i < atoms.size(); ++i)
    cookies[i] = xcb_intern_atom(conn->c, 0, uint16_t(std::char_traits<char>::length(atoms[i].first)), atoms[i].first);
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(conn->c, cookies[i], nullptr));
    if (!reply) return fail(_("Windows cannot be picked: the X display does not answer."));
    *atoms[i].second = reply->atom;
  }
  connection_ = std::move(conn);
  return connection_.get();
}

Result<std::vector<Rect>> X11WindowList::frames() {
  std::lock_guard lock(mutex_);
  auto connected = connect();
  if (!connected) return fail(connected.error());
  const Connection& k = **connected;
  xcb_connection_t* c = k.c;

  auto stacking_cookie = ask(c, k.root, k.client_list_stacking, XCB_ATOM_WINDOW, 1 << 16);
  auto desktop_cookie = ask(c, k.root, k.current_desktop, XCB_ATOM_CARDINAL, 1);
  auto stacking = values32(c, stacking_cookie, XCB_ATOM_WINDOW);
  auto desktop = values32(c, desktop_cookie, XCB_ATOM_CARDINAL);
  if (!stacking) return fail(_(kNoList));
  // Windows on another workspace than this one are left out, where the manager says which.
  const bool workspaces = desktop && !desktop->empty();
  const uint32_t current_desktop = workspaces ? (*desktop)[0] : 0;

  // Every question about every client goes out before the first answer is read: one round
  // trip for the whole list instead of several per window.
  struct Asked {
    xcb_window_t window;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t state, extents, pid, desktop;
  };
  std::vector<Asked> asked;
  asked.reserve(stacking->size());
  for (xcb_window_t w : *stacking) {
    asked.push_back({w, xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                     xcb_translate_coordinates(c, w, k.root, 0, 0), ask(c, w, k.wm_state, XCB_ATOM_ATOM, 64),
                     ask(c, w, k.frame_extents, XCB_ATOM_CARDINAL, 4), ask(c, w, k.wm_pid, XCB_ATOM_CARDINAL, 1),
                     ask(c, w, k.wm_desktop, XCB_ATOM_CARDINAL, 1)});
  }

  std::vector<Rect> out;
  for (const Asked& a : asked) {
    // Every answer is read, even for a window already left out, so none stays queued. A
    // window that went away in the meantime answers with errors and is left out.
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, a.attributes, nullptr));
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, a.geometry, nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, a.origin, nullptr));
    auto state = values32(c, a.state, XCB_ATOM_ATOM);
    auto extents = values32(c, a.extents, XCB_ATOM_CARDINAL);
    auto pid = values32(c, a.pid, XCB_ATOM_CARDINAL);
    auto on_desktop = values32(c, a.desktop, XCB_ATOM_CARDINAL);

    if (!attributes || !geometry || !origin) continue;
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    if (state && std::ranges::find(*state, k.wm_state_hidden) != state->end()) continue;
    if (pid && !pid->empty() && (*pid)[0] == own_pid_) continue;
    // 0xFFFFFFFF: on every workspace.
    if (workspaces && on_desktop && !on_desktop->empty() && (*on_desktop)[0] != 0xFFFFFFFFu &&
        (*on_desktop)[0] != current_desktop)
      continue;

    // The origin is inside the window's border; the frame's extents lie around the border.
    // Coordinates on X are 16-bit, so extents past that are nonsense and count as none.
    std::array<int64_t, 4> e{};  // left, right, top, bottom
    if (extents && extents->size() == 4 && std::ranges::all_of(*extents, [](uint32_t v) { return v <= 0xffff; }))
      std::ranges::copy(*extents, e.begin());
    const int64_t border = geometry->border_width;
    const int64_t x = int64_t(origin->dst_x) - border - e[0], y = int64_t(origin->dst_y) - border - e[2];
    const int64_t w = int64_t(geometry->width) + 2 * border + e[0] + e[1];
    const int64_t h = int64_t(geometry->height) + 2 * border + e[2] + e[3];
    out.push_back({int32_t(x), int32_t(y), uint32_t(w), uint32_t(h)});
  }
  if (xcb_connection_has_error(c)) return fail(_("Windows cannot be picked: the connection to the X display broke."));
  // The list runs from the bottom of the stack to the top.
  std::ranges::reverse(out);
  return out;
}

}  // namespace kelvo
