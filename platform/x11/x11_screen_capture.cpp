/*
 * Reads the X root window's pixels monitor by monitor and turns them into RGBA. The public methods
 * take `mutex_`, get the one kept connection from `connect()`, and those that capture then list
 * the monitors afresh, so a changed monitor layout shows in the next call. Pixels come through a
 * shared memory segment when one can be had. Otherwise `capture` falls back to plain GetImage,
 * while `capture_in_place` returns false. The segment, its size and whether shared memory still
 * works live in `Connection`, so they last until that connection is replaced.
 */
#include "platform/x11/x11_screen_capture.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "base/translate.h"
#include "platform/huge_pages.h"
#include "platform/x11/pixel_convert.h"
#include "platform/x11/randr_monitors.h"

namespace kelvo {
namespace {

// Owns a reply that xcb allocated with malloc and frees it on every way out. Copying is deleted
// because two owners would free the same block twice.
template <class T>
struct Reply {
  T* ptr = nullptr;
  Reply(T* p) : ptr(p) {}
  ~Reply() { std::free(ptr); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  T* operator->() const { return ptr; }
  explicit operator bool() const { return ptr != nullptr; }
};

// Takes ownership of `error` and frees it, so callers must not touch it afterwards. xcb can return
// neither reply nor error when the connection breaks; the text then carries code 0.
std::string x_error_text(const char* what, xcb_generic_error_t* error) {
  std::string text =
      fill(_("{what} (X error {code})"), {{"what", what}, {"code", std::to_string(error ? error->error_code : 0)}});
  std::free(error);
  return text;
}

}  // namespace

// One connection, the root window's pixel layout and, when the server offers it, a shared
// memory segment big enough for the largest monitor, kept between captures.
struct X11ScreenCapture::Connection {
  xcb_connection_t* c = nullptr;
  xcb_screen_t* screen = nullptr;
  PixelLayout layout;
  bool layout_ok = false;
  bool has_randr_monitors = false;
  bool has_shm = false;
  xcb_shm_seg_t segment = 0;
  uint8_t* shm_data = nullptr;
  std::size_t shm_size = 0;

  // The segment goes first, because detaching it sends a request that needs the connection still
  // open.
  ~Connection() {
    release_segment();
    if (c) xcb_disconnect(c);
  }

  void release_segment() {
    // `shm_data` doubles as the mark that a segment is attached, so a second call does nothing.
    if (!shm_data) return;
    xcb_shm_detach(c, segment);
    xcb_flush(c);
    shmdt(shm_data);
    shm_data = nullptr;
    shm_size = 0;
  }

  // Makes the segment at least `size` bytes; on any failure shared memory is given up for good.
  bool ensure_segment(std::size_t size) {
    if (!has_shm) return false;
    // The segment only grows: one made for 2560x1440 (14,745,600 bytes) also serves a 1920x1080
    // monitor (8,294,400 bytes).
    if (shm_size >= size) return true;
    release_segment();
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    // The assignment yields false, so this both reports the failure and makes later calls on this
    // connection return at the first check.
    if (id < 0) return has_shm = false;
    void* data = shmat(id, nullptr, 0);
    if (data == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      return has_shm = false;
    }
    segment = xcb_generate_id(c);
    // The checked request waits for the server's answer, so its attach has succeeded or failed
    // before the id is marked for removal below.
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, segment, uint32_t(id), 0));
    // Marked for removal now: it disappears with the last detach, even if we crash.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
      std::free(error);
      shmdt(data);
      return has_shm = false;
    }
    shm_data = static_cast<uint8_t*>(data);
    shm_size = size;
    return true;
  }
};

X11ScreenCapture::X11ScreenCapture(const char* display) {
  if (display) {
    display_ = display;
    display_from_env_ = false;
  }
}

X11ScreenCapture::~X11ScreenCapture() = default;

// Reuses the connection while it is healthy. A broken one is dropped with its segment, and the new
// one finds out again whether shared memory is offered. Callers hold `mutex_`, and the returned
// pointer stays owned by `connection_`.
Result<X11ScreenCapture::Connection*> X11ScreenCapture::connect() {
  if (connection_ && !xcb_connection_has_error(connection_->c)) return connection_.get();
  connection_.reset();
  auto conn = std::make_unique<Connection>();
  int screen_number = 0;
  conn->c = xcb_connect(display_from_env_ ? nullptr : display_.c_str(), &screen_number);
  // xcb_connect returns an object even when it fails, and it still has to be disconnected; `conn`
  // does that as it goes out of scope.
  if (xcb_connection_has_error(conn->c)) return fail(_("Cannot connect to the X display."));
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn->c));
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return fail(_("The X display has no screen."));
  conn->screen = it.data;

  // The root visual's channel masks, and that its pixels are 32 bits in host byte order.
  const xcb_setup_t* setup = xcb_get_setup(conn->c);
  // Depth and storage size differ: a depth of 24 is commonly stored in 32 bits per pixel, and the
  // converter steps through the source four bytes at a time.
  bool bpp32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == conn->screen->root_depth) bpp32 = f.data->bits_per_pixel == 32;
  for (auto d = xcb_screen_allowed_depths_iterator(conn->screen); d.rem; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == conn->screen->root_visual) {
        conn->layout = {v.data->red_mask, v.data->green_mask, v.data->blue_mask};
        conn->layout_ok = bpp32 && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                          setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
      }

  conn->has_randr_monitors = x11::has_randr_monitors(conn->c);
  // This reply belongs to xcb's own cache and must not be freed, unlike the version reply below.
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(conn->c, &xcb_shm_id);
  if (shm && shm->present) {
    Reply<xcb_shm_query_version_reply_t> v(xcb_shm_query_version_reply(conn->c, xcb_shm_query_version(conn->c), nullptr));
    conn->has_shm = bool(v);
  }
  // Stored only once set-up is complete, so an early return above never leaves a half-filled
  // connection behind.
  connection_ = std::move(conn);
  return connection_.get();
}

// All or nothing: if one monitor fails, the pictures already taken are dropped and the error is
// returned.
Result<std::vector<MonitorPicture>> X11ScreenCapture::capture_all() {
  std::lock_guard lock(mutex_);
  auto conn = connect();
  if (!conn) return fail(conn.error());
  auto monitors = x11::list_monitors((*conn)->c, (*conn)->screen, (*conn)->has_randr_monitors);
  if (!monitors) return fail(monitors.error());
  std::vector<MonitorPicture> pictures;
  pictures.reserve(monitors->size());
  for (MonitorInfo& monitor : *monitors) {
    auto picture = capture(**conn, monitor.area);
    if (!picture) return fail(picture.error());
    pictures.push_back({std::move(*picture), monitor.scale, std::move(monitor.name)});
  }
  return pictures;
}

// False means this way cannot be used or no monitor has exactly the area `only`, and `use` has not
// run. An error can come after some monitors were already handed over. `use` runs with `mutex_`
// held, and its span is good only until it returns, since the next monitor is written to the same
// memory.
Result<bool> X11ScreenCapture::capture_in_place(const std::optional<Rect>& only, std::size_t room,
                                                const std::function<void(Lent&)>& use) {
  std::lock_guard lock(mutex_);
  auto conn = connect();
  if (!conn) return fail(conn.error());
  Connection& c = **conn;
  if (!c.layout_ok || !c.has_shm) return false;
  auto monitors = x11::list_monitors(c.c, c.screen, c.has_randr_monitors);
  if (!monitors) return fail(monitors.error());
  if (only) std::erase_if(*monitors, [&](const MonitorInfo& m) { return m.area != *only; });
  if (monitors->empty()) return false;
  std::size_t largest = 0;
  for (const MonitorInfo& m : *monitors) largest = std::max(largest, std::size_t(m.area.width) * m.area.height * 4);
  // Sized once for the largest monitor, so the segment is not replaced inside the loop. The
  // comparison with SIZE_MAX keeps `largest + room` from wrapping round to a small size.
  if (largest == 0 || room > SIZE_MAX - largest || !c.ensure_segment(largest + room)) return false;
  for (const MonitorInfo& m : *monitors) {
    const std::size_t bytes = std::size_t(m.area.width) * m.area.height * 4;
    if (auto got = get_image_into_segment(c, m.area); !got) return fail(got.error());
    x_pixels_to_rgba(c.shm_data, c.shm_data, bytes / 4, c.layout);  // in place: pixel by pixel
    // The span runs `room` bytes past the pixels, which gives `use` spare space to work in.
    Lent lent{std::span<uint8_t>(c.shm_data, bytes + room), m.area.x, m.area.y, m.area.width, m.area.height, m.scale};
    use(lent);
  }
  return true;
}

// The image is written from offset 0, so `ensure_segment` must have succeeded for at least width *
// height * 4 bytes beforehand.
Result<void> X11ScreenCapture::get_image_into_segment(Connection& conn, const Rect& rect) {
  xcb_generic_error_t* error = nullptr;
  Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
      conn.c,
      xcb_shm_get_image(conn.c, conn.screen->root, int16_t(rect.x), int16_t(rect.y), uint16_t(rect.width),
                        uint16_t(rect.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, conn.segment, 0),
      &error));
  if (!reply) return fail(x_error_text(_("Cannot capture the screen"), error));
  if (reply->size < std::size_t(rect.width) * rect.height * 4) return fail(_("Cannot capture the screen (short image)."));
  return {};
}

// May open the connection. The answer can turn from true to false once a segment could not be
// made.
bool X11ScreenCapture::uses_shared_memory() {
  std::lock_guard lock(mutex_);
  auto conn = connect();
  return conn && (*conn)->has_shm;
}

Result<ScreenPicture> X11ScreenCapture::capture(Connection& conn, const Rect& rect) {
  if (!conn.layout_ok)
    return fail(fill(_("This screen's pixel format is not supported (depth {depth})."),
                     {{"depth", std::to_string(conn.screen->root_depth)}}));

  ScreenPicture picture;
  picture.x = rect.x;
  picture.y = rect.y;
  picture.width = rect.width;
  picture.height = rect.height;
  const std::size_t stride = std::size_t(rect.width) * 4;
  const std::size_t bytes = stride * rect.height;
  // One byte a row to spare: a full-screen save encodes the picture as PNG in place.
  picture.pixels.reserve(bytes + rect.height);
  // The advice comes before `resize` first writes to the memory. The reserve above already covers
  // the full size, so `resize` does not move the buffer.
  advise_huge_pages(picture.pixels.data(), bytes);
  picture.pixels.resize(bytes);

  if (conn.ensure_segment(bytes)) {
    if (auto got = get_image_into_segment(conn, rect); !got) return fail(got.error());
    x_pixels_to_rgba(conn.shm_data, picture.pixels.data(), bytes / 4, conn.layout);
    return picture;
  }

  // Plain GetImage, in bands of rows so that no single reply grows huge.
  const uint32_t band = std::max<uint32_t>(1, uint32_t((std::size_t(16) << 20) / stride));
  for (uint32_t top = 0; top < rect.height; top += band) {
    const uint32_t rows = std::min(band, rect.height - top);
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        conn.c,
        xcb_get_image(conn.c, XCB_IMAGE_FORMAT_Z_PIXMAP, conn.screen->root, int16_t(rect.x),
                      int16_t(rect.y + int32_t(top)), uint16_t(rect.width), uint16_t(rows), ~0u),
        &error));
    if (!reply) return fail(x_error_text(_("Cannot capture the screen"), error));
    const std::size_t band_bytes = stride * rows;
    // Checked before converting, which would otherwise read past the end of a short reply.
    if (std::size_t(xcb_get_image_data_length(reply.ptr)) < band_bytes)
      return fail(_("Cannot capture the screen (short image)."));
    x_pixels_to_rgba(xcb_get_image_data(reply.ptr), picture.pixels.data() + stride * top, band_bytes / 4, conn.layout);
  }
  return picture;
}

}  // namespace kelvo
