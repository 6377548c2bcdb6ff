/*
 * Gathers the compositor's outputs in stages driven by Wayland events. Registry announcements make
 * OutputList bind each output, whose listener then fills in a WaylandOutput; ask_layout adds an
 * xdg-output object per output, whose listener fills in the logical place and size. Requests only
 * queue work, so the fields hold their defaults until a later round trip has delivered the events.
 * wayland_output_places runs the whole sequence once on its own connection and copies the results
 * out before everything is torn down.
 */
#include "platform/wayland/output_list.h"

#include <algorithm>
#include <cstring>

#include <wayland-client.h>

#include "platform/wayland/wayland_connection.h"
#include "xdg-output-unstable-v1-client.h"
#include "base/translate.h"

namespace kelvo {
namespace {

const wl_output_listener kOutputListener = {
    .geometry = [](void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                   int32_t transform) { static_cast<WaylandOutput*>(data)->transform = transform; },
    .mode =
        [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
          // A compositor may announce several modes for one output; only the one in use may set
          // the size.
          if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
          auto* o = static_cast<WaylandOutput*>(data);
          o->mode_width = width;
          o->mode_height = height;
        },
    .done = [](void*, wl_output*) {},
    .scale = [](void* data, wl_output*, int32_t factor) { static_cast<WaylandOutput*>(data)->scale = factor; },
    .name = [](void* data, wl_output*, const char* name) { static_cast<WaylandOutput*>(data)->wl_name = name; },
    .description = [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener kXdgOutputListener = {
    .logical_position =
        [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
          auto* o = static_cast<WaylandOutput*>(data);
          o->logical_x = x;
          o->logical_y = y;
        },
    .logical_size =
        [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
          auto* o = static_cast<WaylandOutput*>(data);
          o->logical_width = width;
          o->logical_height = height;
        },
    .done = [](void*, zxdg_output_v1*) {},
    .name = [](void* data, zxdg_output_v1*, const char* name) { static_cast<WaylandOutput*>(data)->xdg_name = name; },
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

}  // namespace

WaylandOutput::~WaylandOutput() {
  if (xdg) zxdg_output_v1_destroy(xdg);
  // The release request exists from wl_output version 3 on; for an older binding only the client's
  // proxy can be destroyed.
  if (output_version >= 3) wl_output_release(output);
  else wl_output_destroy(output);
}

std::string WaylandOutput::name() const {
  // The global's number keeps the result non-empty when neither protocol sent a name: global 42
  // gives "output 42".
  return !wl_name.empty() ? wl_name : !xdg_name.empty() ? xdg_name : "output " + std::to_string(global);
}

OutputList::~OutputList() {
  // Cleared by hand because members are destroyed only after this body, which would put the
  // xdg-output objects after the manager that made them.
  outputs_.clear();
  if (layout_) zxdg_output_manager_v1_destroy(layout_);
}

bool OutputList::offer(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, wl_output_interface.name) == 0) {
    auto o = std::make_unique<WaylandOutput>();
    o->global = name;
    // Version 4 is the last whose events kOutputListener has handlers for, so a compositor
    // offering 5 is bound at 4, and one offering 2 stays at 2.
    o->output_version = std::min(version, 4u);
    o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, o->output_version));
    // The listener keeps this raw pointer. The unique_ptr holds the object at a fixed address, so
    // it stays valid when outputs_ grows or entries are erased around it.
    wl_output_add_listener(o->output, &kOutputListener, o.get());
    outputs_.push_back(std::move(o));
    return true;
  }
  if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !layout_) {
    layout_ = static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
    return true;
  }
  return false;
}

void OutputList::remove(uint32_t name) {
  for (auto& o : outputs_)
    if (o->global == name) o->removed = true;
}

// Destroys the marked outputs and their proxies, so call it only when nothing holds a pointer to
// one of them.
void OutputList::forget_removed() {
  std::erase_if(outputs_, [](const auto& o) { return o->removed; });
}

bool OutputList::ask_layout() {
  if (!layout_) return false;
  bool asked = false;
  for (auto& o : outputs_) {
    // Outputs asked earlier are skipped, so a repeated call after a hotplug asks only for the
    // newcomers and returns false if there are none.
    if (o->xdg) continue;
    o->xdg = zxdg_output_manager_v1_get_xdg_output(layout_, o->output);
    zxdg_output_v1_add_listener(o->xdg, &kXdgOutputListener, o.get());
    asked = true;
  }
  return asked;
}

Result<std::vector<OutputPlace>> wayland_output_places(const char* display, std::chrono::milliseconds limit) {
  auto connection = WaylandConnection::open(display);
  if (!connection) return fail(connection.error());
  // Declared after the connection, so every proxy goes before the connection does.
  struct Listening {
    OutputList list;
    wl_registry* registry = nullptr;
    // The registry goes first, in this body, then the list with its outputs as a member, and last
    // the connection they all belong to.
    ~Listening() {
      if (registry) wl_registry_destroy(registry);
    }
  } listening;
  static const wl_registry_listener listener = {
      .global = [](void* data, wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) { static_cast<Listening*>(data)->list.offer(registry, name, interface, version); },
      .global_remove = [](void* data, wl_registry*, uint32_t name) { static_cast<Listening*>(data)->list.remove(name); },
  };
  listening.registry = wl_display_get_registry((*connection)->display());
  wl_registry_add_listener(listening.registry, &listener, &listening);
  // The outputs are bound while this round trip is being dispatched, so their own events may
  // arrive only with the next one.
  if (auto done = (*connection)->roundtrip(limit); !done) return fail(done.error());
  if (!listening.list.has_layout()) return fail(_("The compositor does not say where its outputs are (no xdg-output)."));
  listening.list.ask_layout();
  // Brings the answers about the layout and also the modes, scales and names of the outputs bound
  // during the first round trip.
  if (auto done = (*connection)->roundtrip(limit); !done) return fail(done.error());
  std::vector<OutputPlace> places;
  for (const auto& o : listening.list.outputs()) {
    // An output can vanish between the two round trips; it is still in the list, only marked.
    if (o->removed) continue;
    // Odd transforms turn the output a quarter: its picture is the mode turned.
    bool turned = o->transform % 2 == 1;
    // A 2560x1440 mode with transform 1 gives a physical size of 1440x2560. The logical size is
    // passed on unswapped, as xdg-output reports it with the transform already applied.
    places.push_back({o->name(), o->logical_x, o->logical_y, o->logical_width, o->logical_height,
                      turned ? o->mode_height : o->mode_width, turned ? o->mode_width : o->mode_height, o->scale});
  }
  return places;
}

}  // namespace kelvo
