/*
 * Runs a small Wayland server on its own thread, so that screen capture can be tested without a
 * real desktop. Starting it sets up the socket, the display and the globals before the thread
 * begins; after that the protocol callbacks run on that thread until the destructor stops it. A
 * client asks for a frame, is told the buffer format, and sends a copy request that fills its
 * shared memory from a fixed picture. The options decide which globals exist and how a capture is
 * answered.
 */
#include "tests/wayland/fake_compositor.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include <wayland-server.h>

#include "wlr-screencopy-unstable-v1-server.h"
#include "xdg-output-unstable-v1-server.h"

namespace kelvo::testing_support {

// The globals and the thread keep raw pointers to this object, so it stays at one heap address
// while its unique_ptr is moved. The two atomics are the members that one thread changes while the
// other may use them.
struct FakeCompositor::State {
  Options options;
  std::string dir, socket;
  wl_display* display = nullptr;
  std::atomic<bool> stop{false};
  std::atomic<int> copies{0};
  std::thread thread;
};

namespace {

using State = FakeCompositor::State;
constexpr uint32_t kXrgb8888 = 1, kXrgb2101010 = 0x30335258;

// Serves the destroy and release requests of the tables below; libwayland leaves it to the handler
// to destroy the resource.
void destroy_resource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// The frame's copy request: write the picture bottom-up into the client's buffer.
void copy_frame(wl_client*, wl_resource* frame, wl_resource* buffer_resource) {
  wl_shm_buffer* buffer = wl_shm_buffer_get(buffer_resource);
  // The lookup gives null for a buffer that is not shared memory. That or a different width ends
  // the frame with the failed event.
  if (!buffer || wl_shm_buffer_get_width(buffer) != int32_t(FakeCompositor::kWidth)) {
    zwlr_screencopy_frame_v1_send_failed(frame);
    return;
  }
  // The client chooses the stride, which may be more than width * 4, so it sets where each row
  // begins while the copy takes only the pixels.
  const int32_t stride = wl_shm_buffer_get_stride(buffer);
  // Between begin and end libwayland handles the fault that would otherwise kill the process if
  // the client had shrunk its memory.
  wl_shm_buffer_begin_access(buffer);
  auto* data = static_cast<uint8_t*>(wl_shm_buffer_get_data(buffer));
  // Row 0 of the picture lands in row kHeight - 1 of the buffer, and the last row in row 0.
  for (uint32_t y = 0; y < FakeCompositor::kHeight; ++y)
    std::memcpy(data + (FakeCompositor::kHeight - 1 - y) * stride, &FakeCompositor::kPixels[y * FakeCompositor::kWidth],
                FakeCompositor::kWidth * 4);
  wl_shm_buffer_end_access(buffer);
  // Tells the client to flip the rows back. It has to come before ready, which ends the frame.
  zwlr_screencopy_frame_v1_send_flags(frame, ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT);
  zwlr_screencopy_frame_v1_send_ready(frame, 0, 0, 0);
}

const struct zwlr_screencopy_frame_v1_interface kFrameImpl = {
    .copy = copy_frame,
    .destroy = destroy_resource,
    .copy_with_damage = copy_frame,
};

// Creates the frame and answers at once as the options say. The cursor flag and the output are
// ignored, since there is only one picture to give.
void capture_output(wl_client* client, wl_resource* manager, uint32_t id, int32_t, wl_resource*) {
  auto* state = static_cast<State*>(wl_resource_get_user_data(manager));
  wl_resource* frame = wl_resource_create(client, &zwlr_screencopy_frame_v1_interface, wl_resource_get_version(manager), id);
  wl_resource_set_implementation(frame, &kFrameImpl, state, nullptr);
  // Counted before the answer is chosen, so refused and unanswered captures count too.
  state->copies++;
  switch (state->options.copy) {
    case FakeCompositor::Copy::draw:
      zwlr_screencopy_frame_v1_send_buffer(frame, kXrgb8888, FakeCompositor::kWidth, FakeCompositor::kHeight,
                                           FakeCompositor::kWidth * 4);
      // Ends the list of buffer types, after which the client can send its copy request.
      zwlr_screencopy_frame_v1_send_buffer_done(frame);
      break;
    case FakeCompositor::Copy::unreadable_format:
      // The only format on offer is one with ten bits a colour. A pixel is still 2 + 3 * 10 = 32
      // bits, so the stride stays at width * 4.
      zwlr_screencopy_frame_v1_send_buffer(frame, kXrgb2101010, FakeCompositor::kWidth, FakeCompositor::kHeight,
                                           FakeCompositor::kWidth * 4);
      zwlr_screencopy_frame_v1_send_buffer_done(frame);
      break;
    case FakeCompositor::Copy::refuse: zwlr_screencopy_frame_v1_send_failed(frame); break;
    // The frame exists but no event follows, so the client has to give up by itself.
    case FakeCompositor::Copy::never_answer: break;
  }
}

// A region request drops its rectangle and is answered with the whole output.
const struct zwlr_screencopy_manager_v1_interface kManagerImpl = {
    .capture_output = capture_output,
    .capture_output_region = [](wl_client* client, wl_resource* manager, uint32_t id, int32_t cursor,
                                wl_resource* output, int32_t, int32_t, int32_t,
                                int32_t) { capture_output(client, manager, id, cursor, output); },
    .destroy = destroy_resource,
};

const struct zxdg_output_v1_interface kXdgOutputImpl = {.destroy = destroy_resource};

const struct zxdg_output_manager_v1_interface kXdgManagerImpl = {
    .destroy = destroy_resource,
    .get_xdg_output =
        [](wl_client* client, wl_resource* manager, uint32_t id, wl_resource*) {
          wl_resource* out = wl_resource_create(client, &zxdg_output_v1_interface, wl_resource_get_version(manager), id);
          wl_resource_set_implementation(out, &kXdgOutputImpl, nullptr, nullptr);
          zxdg_output_v1_send_logical_position(out, 0, 0);
          // The logical size equals the mode's size and the scale is 1, so logical and pixel
          // coordinates agree.
          zxdg_output_v1_send_logical_size(out, FakeCompositor::kWidth, FakeCompositor::kHeight);
          // The name event exists only from version 2, and a client must not be sent events newer
          // than the version it bound.
          if (wl_resource_get_version(out) >= 2) zxdg_output_v1_send_name(out, "FAKE-1");
        },
};

const struct wl_output_interface kOutputImpl = {.release = destroy_resource};

// The output describes itself as soon as it is bound, without waiting for a request. The refresh
// rate is in millihertz, so 60000 means 60 Hz.
void bind_output(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* out = wl_resource_create(client, &wl_output_interface, int(version), id);
  wl_resource_set_implementation(out, &kOutputImpl, nullptr, nullptr);
  wl_output_send_geometry(out, 0, 0, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake", "fake", WL_OUTPUT_TRANSFORM_NORMAL);
  wl_output_send_mode(out, WL_OUTPUT_MODE_CURRENT, FakeCompositor::kWidth, FakeCompositor::kHeight, 60000);
  if (version >= 2) wl_output_send_scale(out, 1);
  // Has to come last, as it tells the client that the description is complete.
  if (version >= 2) wl_output_send_done(out);
}

void bind_xdg_manager(wl_client* client, void* data, uint32_t version, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &zxdg_output_manager_v1_interface, int(version), id);
  wl_resource_set_implementation(r, &kXdgManagerImpl, data, nullptr);
}

void bind_copier(wl_client* client, void* data, uint32_t version, uint32_t id) {
  wl_resource* r = wl_resource_create(client, &zwlr_screencopy_manager_v1_interface, int(version), id);
  // Passes the State on as user data, which capture_output reads back from the manager.
  wl_resource_set_implementation(r, &kManagerImpl, data, nullptr);
}

}  // namespace

// Gives null if the folder, the socket or the display's use of it fails. The globals are created
// before the thread starts, so the display is never used by two threads at once.
std::unique_ptr<FakeCompositor> FakeCompositor::start(Options options) {
  auto state = std::make_unique<State>();
  state->options = options;
  // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
  char dir[] = "/tmp/kelvo-fake-wayland-XXXXXX";
  if (!mkdtemp(dir)) return nullptr;
  state->dir = dir;
  state->socket = state->dir + "/wayland-fake";
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, state->socket.c_str(), sizeof address.sun_path - 1);
  // The socket is already listening when start returns, so a client can connect before the thread
  // has run its first round.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) return nullptr;

  state->display = wl_display_create();
  if (wl_display_add_socket_fd(state->display, fd) != 0) return nullptr;
  // Without this the client finds no wl_shm global and cannot make a shared memory buffer.
  if (options.shared_memory) wl_display_init_shm(state->display);
  wl_global_create(state->display, &wl_output_interface, 3, state.get(), bind_output);
  wl_global_create(state->display, &zxdg_output_manager_v1_interface, 3, state.get(), bind_xdg_manager);
  if (options.screen_copy)
    wl_global_create(state->display, &zwlr_screencopy_manager_v1_interface, 3, state.get(), bind_copier);
  // The lambda takes the plain pointer because the unique_ptr is moved into the result below.
  State* s = state.get();
  state->thread = std::thread([s] {
    wl_event_loop* loop = wl_display_get_event_loop(s->display);
    while (!s->stop) {
      // Waits at most 20 ms for events, which limits how long a stop request goes unnoticed.
      wl_event_loop_dispatch(loop, 20);
      // Events sent by the callbacks are only queued; without the flush a client could wait for
      // them forever.
      wl_display_flush_clients(s->display);
    }
  });
  return std::unique_ptr<FakeCompositor>(new FakeCompositor(std::move(state)));
}

FakeCompositor::FakeCompositor(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The thread has to be joined before the display is touched, because its loop uses the same
// display. The clients go before the display they belong to, and the folder with the socket goes
// last.
FakeCompositor::~FakeCompositor() {
  state_->stop = true;
  state_->thread.join();
  wl_display_destroy_clients(state_->display);
  wl_display_destroy(state_->display);
  std::filesystem::remove_all(state_->dir);
}

const std::string& FakeCompositor::socket_path() const { return state_->socket; }
int FakeCompositor::copies_asked() const { return state_->copies; }

}  // namespace kelvo::testing_support
