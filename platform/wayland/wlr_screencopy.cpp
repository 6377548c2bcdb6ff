#include "platform/wayland/wlr_screencopy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <wayland-client.h>

#include "platform/wayland/output_placement.h"
#include "platform/wayland/shm_buffer.h"
#include "platform/wayland/shm_pixels.h"
#include "platform/wayland/wayland_connection.h"
#include "wlr-screencopy-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

namespace kelvo {
namespace {

// One output as the compositor describes it, with the buffer its copies go into.
struct Output {
  uint32_t global = 0;
  wl_output* output = nullptr;
  uint32_t output_version = 0;
  zxdg_output_v1* xdg = nullptr;
  std::string wl_name, xdg_name;
  int32_t transform = 0;
  int32_t scale = 1;
  bool removed = false;  // the compositor took it away; forgotten at the next capture's start
  int32_t logical_x = 0, logical_y = 0, logical_width = 0, logical_height = 0;
  ShmBuffer buffer;

  ~Output() {
    buffer.release();
    if (xdg) zxdg_output_v1_destroy(xdg);
    if (output_version >= 3) wl_output_release(output);
    else wl_output_destroy(output);
  }

  std::string name() const { return !wl_name.empty() ? wl_name : !xdg_name.empty() ? xdg_name : "output " + std::to_string(global); }
};

const wl_output_listener kOutputListener = {
    .geometry = [](void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                   int32_t transform) { static_cast<Output*>(data)->transform = transform; },
    .mode = [](void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {},
    .done = [](void*, wl_output*) {},
    .scale = [](void* data, wl_output*, int32_t factor) { static_cast<Output*>(data)->scale = factor; },
    .name = [](void* data, wl_output*, const char* name) { static_cast<Output*>(data)->wl_name = name; },
    .description = [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener kXdgOutputListener = {
    .logical_position =
        [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
          auto* o = static_cast<Output*>(data);
          o->logical_x = x;
          o->logical_y = y;
        },
    .logical_size =
        [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
          auto* o = static_cast<Output*>(data);
          o->logical_width = width;
          o->logical_height = height;
        },
    .done = [](void*, zxdg_output_v1*) {},
    .name = [](void* data, zxdg_output_v1*, const char* name) { static_cast<Output*>(data)->xdg_name = name; },
    .description = [](void*, zxdg_output_v1*, const char*) {},
};

// One copy of one output in flight.
struct Frame {
  Output* output = nullptr;
  zwlr_screencopy_frame_v1* frame = nullptr;
  uint32_t format = 0, width = 0, height = 0, stride = 0;
  bool has_readable_format = false;
  uint32_t unreadable_format = 0;
  bool described = false;  // every buffer offer has come
  bool y_invert = false;
  bool ready = false;
  bool failed = false;

  ~Frame() {
    if (frame) zwlr_screencopy_frame_v1_destroy(frame);
  }
};

// Version 3 offers each buffer kind and then says buffer_done; older versions offer one
// shm buffer only, so that offer is the whole description.
const zwlr_screencopy_frame_v1_listener kFrameListener = {
    .buffer =
        [](void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t width, uint32_t height,
           uint32_t stride) {
          auto* f = static_cast<Frame*>(data);
          if (shm_format_readable(format) && !f->has_readable_format) {
            f->has_readable_format = true;
            f->format = format;
            f->width = width;
            f->height = height;
            f->stride = stride;
          } else if (!shm_format_readable(format)) {
            f->unreadable_format = format;
          }
          if (zwlr_screencopy_frame_v1_get_version(frame) < 3) f->described = true;
        },
    .flags =
        [](void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
          static_cast<Frame*>(data)->y_invert = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
        },
    .ready = [](void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) { static_cast<Frame*>(data)->ready = true; },
    .failed = [](void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->failed = true; },
    .damage = [](void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    .linux_dmabuf = [](void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {},
    .buffer_done = [](void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->described = true; },
};

}  // namespace

// The connection and the compositor's globals, as long as the connection lives.
struct WlrScreencopy::Session {
  std::unique_ptr<WaylandConnection> connection;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  zxdg_output_manager_v1* layout = nullptr;
  zwlr_screencopy_manager_v1* copier = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;

  static const wl_registry_listener kRegistryListener;

  ~Session() {
    outputs.clear();
    if (copier) zwlr_screencopy_manager_v1_destroy(copier);
    if (layout) zxdg_output_manager_v1_destroy(layout);
    if (shm) wl_shm_destroy(shm);
    if (registry) wl_registry_destroy(registry);
  }

  void add_global(uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
      auto o = std::make_unique<Output>();
      o->global = name;
      o->output_version = std::min(version, 4u);
      o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, o->output_version));
      wl_output_add_listener(o->output, &kOutputListener, o.get());
      outputs.push_back(std::move(o));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !shm) {
      shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !layout) {
      layout = static_cast<zxdg_output_manager_v1*>(
          wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 && !copier) {
      copier = static_cast<zwlr_screencopy_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, std::min(version, 3u)));
    }
  }

  // Frames of a capture in flight point at their outputs, so outputs are only marked here.
  void remove_global(uint32_t name) {
    for (auto& o : outputs)
      if (o->global == name) o->removed = true;
  }

  void forget_removed() {
    std::erase_if(outputs, [](const auto& o) { return o->removed; });
  }

  // Asks for the logical place of outputs that do not have it yet; true when it asked.
  bool ask_layout() {
    bool asked = false;
    for (auto& o : outputs) {
      if (o->xdg) continue;
      o->xdg = zxdg_output_manager_v1_get_xdg_output(layout, o->output);
      zxdg_output_v1_add_listener(o->xdg, &kXdgOutputListener, o.get());
      asked = true;
    }
    return asked;
  }
};

const wl_registry_listener WlrScreencopy::Session::kRegistryListener = {
    .global = [](void* data, wl_registry*, uint32_t name, const char* interface,
                 uint32_t version) { static_cast<Session*>(data)->add_global(name, interface, version); },
    .global_remove = [](void* data, wl_registry*, uint32_t name) { static_cast<Session*>(data)->remove_global(name); },
};

WlrScreencopy::WlrScreencopy(const char* display, std::chrono::milliseconds wait_limit)
    : display_(display ? display : ""), display_from_env_(display == nullptr), wait_limit_(wait_limit) {}

WlrScreencopy::~WlrScreencopy() = default;

Result<WlrScreencopy::Session*> WlrScreencopy::session() {
  if (session_) return session_.get();
  auto connection = WaylandConnection::open(display_from_env_ ? nullptr : display_.c_str());
  if (!connection) return fail(connection.error());
  auto s = std::make_unique<Session>();
  s->connection = std::move(*connection);
  s->registry = wl_display_get_registry(s->connection->display());
  wl_registry_add_listener(s->registry, &Session::kRegistryListener, s.get());
  if (auto done = s->connection->roundtrip(wait_limit_); !done) return fail(done.error());
  if (!s->copier) return fail("The compositor offers no screen copy.");
  if (!s->shm) return fail("The compositor offers no shared memory buffers for screen copies.");
  if (!s->layout) return fail("The compositor does not say where its outputs are (no xdg-output).");
  session_ = std::move(s);
  return session_.get();
}

Result<std::vector<MonitorPicture>> WlrScreencopy::capture_all(bool with_pointer) {
  std::lock_guard lock(mutex_);
  auto s = session();
  if (!s) return fail(s.error());
  Session& session = **s;
  WaylandConnection& connection = *session.connection;
  std::vector<std::unique_ptr<Frame>> frames;
  // A failed wait leaves the connection in an unknown state: start afresh next time (the
  // frames go first, they belong to the connection).
  auto drop = [&](std::string text) {
    frames.clear();
    session_.reset();
    return fail(std::move(text));
  };

  // Outputs may have come or gone since the last capture; a round trip hears of it.
  if (auto done = connection.roundtrip(wait_limit_); !done) return drop(done.error());
  session.forget_removed();
  if (session.ask_layout()) {
    if (auto done = connection.roundtrip(wait_limit_); !done) return drop(done.error());
  }
  if (session.outputs.empty()) return fail("The compositor reports no outputs.");

  for (auto& o : session.outputs) {
    auto f = std::make_unique<Frame>();
    f->output = o.get();
    f->frame = zwlr_screencopy_manager_v1_capture_output(session.copier, with_pointer ? 1 : 0, o->output);
    zwlr_screencopy_frame_v1_add_listener(f->frame, &kFrameListener, f.get());
    frames.push_back(std::move(f));
  }
  auto all = [&](auto predicate) { return std::all_of(frames.begin(), frames.end(), [&](auto& f) { return predicate(*f); }); };
  if (auto done = connection.dispatch_until([&] { return all([](Frame& f) { return f.described || f.failed; }); },
                                            wait_limit_);
      !done)
    return drop(done.error());

  for (auto& f : frames) {
    const std::string name = f->output->name();
    if (f->failed) return fail("The compositor could not copy output " + name + ".");
    if (!f->has_readable_format) {
      char text[160];
      std::snprintf(text, sizeof text, "The compositor offers copies of output %s only in pixel format 0x%08x, which Kelvo cannot read.",
                    name.c_str(), f->unreadable_format);
      return fail(text);
    }
    if (auto made = f->output->buffer.ensure(session.shm, f->format, f->width, f->height, f->stride); !made)
      return fail(made.error());
    zwlr_screencopy_frame_v1_copy(f->frame, f->output->buffer.buffer());
  }
  if (auto done = connection.dispatch_until([&] { return all([](Frame& f) { return f.ready || f.failed; }); },
                                            wait_limit_);
      !done)
    return drop(done.error());

  std::vector<MonitorPicture> pictures;
  std::vector<OutputLayout> layouts;
  for (auto& f : frames) {
    const Output& o = *f->output;
    if (f->failed) return fail("The compositor could not copy output " + o.name() + ".");
    if (o.removed) return fail("Output " + o.name() + " went away during the capture.");
    auto picture = shm_frame_to_rgba({o.buffer.data(), f->format, f->width, f->height, f->stride, f->y_invert}, o.transform);
    if (!picture) return fail(picture.error());
    layouts.push_back({o.logical_x, o.logical_y, o.logical_width, o.logical_height, picture->width, picture->height, o.scale});
    pictures.push_back({std::move(*picture), 1, o.name()});
  }
  const auto placed = place_outputs(layouts);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    pictures[i].picture.x = placed[i].x;
    pictures[i].picture.y = placed[i].y;
    pictures[i].scale = placed[i].scale;
  }
  std::stable_sort(pictures.begin(), pictures.end(), [](const MonitorPicture& a, const MonitorPicture& b) {
    return a.picture.x != b.picture.x ? a.picture.x < b.picture.x : a.picture.y < b.picture.y;
  });
  return pictures;
}

}  // namespace kelvo
