/*
 * Asks the X server which monitors it has and turns the answer into rectangles inside the root
 * window, each with one shared scale. The caller passes the result of the RandR check into the
 * listing, which then either queries RandR or falls back to the root's own size. Nothing is kept
 * between calls, so each listing costs fresh round trips on the caller's connection. The point
 * lookup works on a finished list and never talks to the server.
 */
#include "platform/x11/randr_monitors.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/translate.h"

namespace kelvo::x11 {
namespace {

// XCB allocates replies with malloc, so they must be released with free, not delete.
struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Takes ownership of the error and frees it; a null error is reported as code 0.
std::string x_error_text(const char* what, xcb_generic_error_t* error) {
  std::string text =
      fill(_("{what} (X error {code})"), {{"what", what}, {"code", std::to_string(error ? error->error_code : 0)}});
  std::free(error);
  return text;
}

// The "Xft.dpi" value of the RESOURCE_MANAGER string, when there is one.
std::optional<double> xft_dpi(xcb_connection_t* c, xcb_window_t root) {
  // The length counts 32-bit units, so up to 4 MiB of the property is read.
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20), nullptr));
  if (!reply) return std::nullopt;
  std::string_view text(static_cast<const char*>(xcb_get_property_value(reply.get())),
                        std::size_t(xcb_get_property_value_length(reply.get())));
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; the min keeps the cut within the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.starts_with("Xft.dpi:")) continue;
    // strtod needs a terminated string, which a view into the reply is not. It skips leading
    // blanks, so "Xft.dpi:" followed by a tab and 144 gives 144.
    std::string value(line.substr(8));
    char* stop = nullptr;
    const double dpi = std::strtod(value.c_str(), &stop);
    if (stop != value.c_str() && dpi > 0) return dpi;
  }
  return std::nullopt;
}

}  // namespace

bool has_randr_monitors(xcb_connection_t* c) {
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
  // Sending a request of an absent extension would shut the connection down, so presence is tested
  // first.
  if (!randr || !randr->present) return false;
  Reply<xcb_randr_query_version_reply_t> v(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
  return v && (v->major_version > 1 || v->minor_version >= 5);
}

Result<std::vector<MonitorInfo>> list_monitors(xcb_connection_t* c, const xcb_screen_t* screen, bool randr_monitors) {
  // The root's size now, not the one the connection began with: monitors come and go, and
  // the screen grows and shrinks with them.
  int32_t screen_width = screen->width_in_pixels, screen_height = screen->height_in_pixels;
  if (Reply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(c, xcb_get_geometry(c, screen->root), nullptr)); root) {
    screen_width = root->width;
    screen_height = root->height;
  }
  const float scale = float(xft_dpi(c, screen->root).value_or(96.0) / 96.0);

  std::vector<MonitorInfo> found;
  if (randr_monitors) {
    xcb_generic_error_t* error = nullptr;
    // The last argument asks for active monitors only.
    Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), &error));
    if (!reply) return fail(x_error_text(_("Cannot list the monitors"), error));
    std::vector<xcb_get_atom_name_cookie_t> names;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
      // A monitor at x -100 that is 1920 wide becomes left 0, right 1820, width 1820.
      const int32_t left = std::max<int32_t>(it.data->x, 0), top = std::max<int32_t>(it.data->y, 0);
      const int32_t right = std::min<int32_t>(it.data->x + it.data->width, screen_width);
      const int32_t bottom = std::min<int32_t>(it.data->y + it.data->height, screen_height);
      // Skipped before either push, so found and names keep matching indexes and the unsigned
      // sizes cannot wrap.
      if (right <= left || bottom <= top) continue;
      found.push_back({{left, top, uint32_t(right - left), uint32_t(bottom - top)}, scale, {}});
      names.push_back(xcb_get_atom_name(c, it.data->name));
    }
    // The names are asked for all at once: one round trip for every monitor.
    for (std::size_t i = 0; i < names.size(); ++i) {
      Reply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, names[i], nullptr));
      // A failed name lookup leaves the name empty and keeps the monitor.
      if (name) found[i].name.assign(xcb_get_atom_name_name(name.get()), std::size_t(xcb_get_atom_name_name_length(name.get())));
    }
  }
  if (found.empty() && screen_width > 0 && screen_height > 0)
    found.push_back({{0, 0, uint32_t(screen_width), uint32_t(screen_height)}, scale, {}});
  return found;
}

const MonitorInfo* monitor_at(const std::vector<MonitorInfo>& monitors, double x, double y) {
  for (const MonitorInfo& m : monitors) {
    const Rect& a = m.area;
    // Right and bottom edges are exclusive: x 1920 belongs to the neighbour of a monitor spanning
    // 0 to 1919.
    if (x >= a.x && y >= a.y && x < double(a.x) + a.width && y < double(a.y) + a.height) return &m;
  }
  return nullptr;
}

}  // namespace kelvo::x11
