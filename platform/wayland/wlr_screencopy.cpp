/*
 * Copies each output of the compositor into shared memory and turns the copies into upright RGBA
 * pictures with desktop positions. A capture moves in stages: refresh the output list, request one
 * frame per output, wait until each is described, give each a buffer, wait until each is ready or
 * failed, then convert, place and sort. Wayland events drive it: the listeners only set fields on
 * Frame and Session, and the waits test those fields. The Session is built on first use and shared
 * by later captures; a failed wait discards it, while other failures leave it in place.
 */
#include "platform/wayland/wlr_screencopy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include <wayland-client.h>

#include "platform/wayland/output_list.h"
#include "platform/wayland/output_placement.h"
#include "platform/wayland/shm_buffer.h"
#include "platform/wayland/shm_pixels.h"
#include "platform/wayland/wayland_connection.h"
#include "wlr-screencopy-unstable-v1-client.h"
#include "base/translate.h"

namespace kelvo {
namespace {

// One copy of one output in flight.
struct Frame {
  // Borrowed from the Session, like the buffer below, so a Frame must not outlive the Session or
  // the output's entry in it.
  WaylandOutput* output = nullptr;
  ShmBuffer* buffer = nullptr;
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
          // The first readable offer wins and fixes format, size and stride together. With offers
          // unreadable, readable A, readable B, the frame keeps A; the unreadable code is noted
          // too, but is reported only when no readable offer came.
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

// The connection and the compositor's globals, as long as the connection lives, with the
// buffers each output's copies go into.
struct WlrScreencopy::Session {
  std::unique_ptr<WaylandConnection> connection;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  zwlr_screencopy_manager_v1* copier = nullptr;
  OutputList outputs;
  // Keyed this way so that an output finds its own buffer again at the next capture.
  std::map<uint32_t, ShmBuffer> buffers;  // by the output's global name

  static const wl_registry_listener kRegistryListener;

  // The buffers and outputs go after these, the connection (declared first) last of all.
  ~Session() {
    if (copier) zwlr_screencopy_manager_v1_destroy(copier);
    if (shm) wl_shm_destroy(shm);
    if (registry) wl_registry_destroy(registry);
  }

  // The output list gets first refusal of each global. Of the others, the first wl_shm and the
  // first copy manager are bound, and later duplicates are ignored.
  void add_global(uint32_t name, const char* interface, uint32_t version) {
    if (outputs.offer(registry, name, interface, version)) return;
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !shm) {
      shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 && !copier) {
      // Binding above the advertised version is a protocol error, and the listener handles events
      // up to version 3: an advertised 1 binds 1, an advertised 4 binds 3.
      copier = static_cast<zwlr_screencopy_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, std::min(version, 3u)));
    }
  }

  // Drops the buffers first, because the removed flags that select them are read from the list
  // that is cleaned up afterwards.
  void forget_removed() {
    for (const auto& o : outputs.outputs())
      if (o->removed) buffers.erase(o->global);
    outputs.forget_removed();
  }
};

const wl_registry_listener WlrScreencopy::Session::kRegistryListener = {
    .global = [](void* data, wl_registry*, uint32_t name, const char* interface,
                 uint32_t version) { static_cast<Session*>(data)->add_global(name, interface, version); },
    .global_remove = [](void* data, wl_registry*, uint32_t name) { static_cast<Session*>(data)->outputs.remove(name); },
};

// The flag records that null was passed, which the copied string alone could not tell.
WlrScreencopy::WlrScreencopy(const char* display, std::chrono::milliseconds wait_limit)
    : display_(display ? display : ""), display_from_env_(display == nullptr), wait_limit_(wait_limit) {}

// Defined here because destroying the unique_ptr needs the complete Session type, which the header
// only declares.
WlrScreencopy::~WlrScreencopy() = default;

// The caller must hold mutex_; this takes no lock itself, since std::mutex cannot be locked twice
// by one thread. session_ is set only after every check has passed, so a failed attempt caches
// nothing and the next call connects anew.
Result<WlrScreencopy::Session*> WlrScreencopy::session() {
  if (session_) return session_.get();
  auto connection = WaylandConnection::open(display_from_env_ ? nullptr : display_.c_str());
  if (!connection) return fail(connection.error());
  auto s = std::make_unique<Session>();
  s->connection = std::move(*connection);
  s->registry = wl_display_get_registry(s->connection->display());
  // The listener keeps this raw pointer; moving the unique_ptr into session_ later does not change
  // the Session's address.
  wl_registry_add_listener(s->registry, &Session::kRegistryListener, s.get());
  if (auto done = s->connection->roundtrip(wait_limit_); !done) return fail(done.error());
  if (!s->copier) return fail(_("The compositor offers no screen copy."));
  if (!s->shm) return fail(_("The compositor offers no shared memory buffers for screen copies."));
  if (!s->outputs.has_layout()) return fail(_("The compositor does not say where its outputs are (no xdg-output)."));
  session_ = std::move(s);
  return session_.get();
}

Result<void> WlrScreencopy::connect() {
  std::lock_guard lock(mutex_);
  if (auto s = session(); !s) return fail(s.error());
  return {};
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
  // Must happen before any Frame exists, since frames point at outputs and buffers that this may
  // erase.
  session.forget_removed();
  if (session.outputs.ask_layout()) {
    if (auto done = connection.roundtrip(wait_limit_); !done) return drop(done.error());
  }
  if (session.outputs.outputs().empty()) return fail(_("The compositor reports no outputs."));

  for (auto& o : session.outputs.outputs()) {
    auto f = std::make_unique<Frame>();
    f->output = o.get();
    // A new output gets an empty entry here. Inserting into a std::map does not move its other
    // elements, so pointers taken for earlier frames stay valid.
    f->buffer = &session.buffers[o->global];
    f->frame = zwlr_screencopy_manager_v1_capture_output(session.copier, with_pointer ? 1 : 0, o->output);
    // The listener holds the Frame's address, which is why frames are allocated singly: the vector
    // may grow without moving them.
    zwlr_screencopy_frame_v1_add_listener(f->frame, &kFrameListener, f.get());
    frames.push_back(std::move(f));
  }
  auto all = [&](auto predicate) { return std::all_of(frames.begin(), frames.end(), [&](auto& f) { return predicate(*f); }); };
  // A failed frame counts as finished, or it would hold up the wait until the time limit. All
  // outputs share this one wait.
  if (auto done = connection.dispatch_until([&] { return all([](Frame& f) { return f.described || f.failed; }); },
                                            wait_limit_);
      !done)
    return drop(done.error());

  for (auto& f : frames) {
    const std::string name = f->output->name();
    if (f->failed) return fail(fill(_("The compositor could not copy output {output}."), {{"output", name}}));
    if (!f->has_readable_format) {
      char format[16];
      std::snprintf(format, sizeof format, "0x%08x", f->unreadable_format);
      return fail(fill(_("The compositor offers copies of output {output} only in pixel format {format}, which Kelvo cannot read."),
                       {{"output", name}, {"format", format}}));
    }
    // The buffer has to match the offered format, size and stride before the copy is requested, so
    // this cannot run until the frame is described.
    if (auto made = f->buffer->ensure(session.shm, f->format, f->width, f->height, f->stride); !made)
      return fail(made.error());
    zwlr_screencopy_frame_v1_copy(f->frame, f->buffer->buffer());
  }
  if (auto done = connection.dispatch_until([&] { return all([](Frame& f) { return f.ready || f.failed; }); },
                                            wait_limit_);
      !done)
    return drop(done.error());

  std::vector<MonitorPicture> pictures;
  std::vector<OutputLayout> layouts;
  for (auto& f : frames) {
    const WaylandOutput& o = *f->output;
    if (f->failed) return fail(fill(_("The compositor could not copy output {output}."), {{"output", o.name()}}));
    if (o.removed) return fail(fill(_("Output {output} went away during the capture."), {{"output", o.name()}}));
    // y_invert is read only now because the compositor sends the flags after the copy request,
    // before ready.
    auto picture = shm_frame_to_rgba({f->buffer->data(), f->format, f->width, f->height, f->stride, f->y_invert}, o.transform);
    if (!picture) return fail(picture.error());
    // Uses the picture's size after rotation, not the frame's: a 1920x1080 frame turned by 90
    // degrees counts as 1080x1920.
    layouts.push_back({o.logical_x, o.logical_y, o.logical_width, o.logical_height, picture->width, picture->height, o.scale});
    // The scale of 1 is provisional; the placement below replaces it.
    pictures.push_back({std::move(*picture), 1, o.name()});
  }
  // Placement takes all layouts together, and its results match pictures by index, so sorting has
  // to wait until they are applied.
  const auto placed = place_outputs(layouts);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    pictures[i].picture.x = placed[i].x;
    pictures[i].picture.y = placed[i].y;
    pictures[i].scale = placed[i].scale;
  }
  // Positions (1920,0), (0,1080), (0,0) become (0,0), (0,1080), (1920,0). Pictures at the same
  // position keep the order of the output list.
  std::stable_sort(pictures.begin(), pictures.end(), [](const MonitorPicture& a, const MonitorPicture& b) {
    return a.picture.x != b.picture.x ? a.picture.x < b.picture.x : a.picture.y < b.picture.y;
  });
  return pictures;
}

}  // namespace kelvo
