/*
 * Takes screenshots through KWin's D-Bus service and returns them as tightly packed RGBA, one
 * picture per monitor or just the active screen. Each request goes through take(), which passes
 * KWin the write end of a pipe, reads the pixels on a second thread while the call is under way,
 * then has kwin_pixels_to_rgba check and convert them using the sizes in the reply. The public
 * calls hold mutex_ from start to end, so captures do not overlap and a new pointer setting waits
 * for a running one. The private helpers rely on that lock and on the bus connection already made.
 */
#include "platform/kde/kwin_screenshot.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <system_error>

#include "base/translate.h"

namespace kelvo {

namespace {

constexpr const char* kKwinName = "org.kde.KWin";
constexpr const char* kKwinPath = "/org/kde/KWin/ScreenShot2";
constexpr const char* kKwinInterface = "org.kde.KWin.ScreenShot2";

// Everything written into `fd` until its last writer closes it, or what came before `deadline`.
std::vector<uint8_t> read_to_end(int fd, std::chrono::steady_clock::time_point deadline, bool& complete) {
  std::vector<uint8_t> data;
  uint8_t chunk[1 << 16];
  complete = false;
  for (;;) {
    // Worked out anew each round, so data trickling in cannot stretch the deadline. Less than a
    // millisecond left rounds to 0 and ends the read, which also keeps poll from getting a
    // negative timeout, meaning wait forever.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return data;
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted wait goes back to the deadline check above.
    if (poll(&p, 1, int(left.count())) <= 0) continue;
    const ssize_t n = read(fd, chunk, sizeof chunk);
    // End of data comes only when every copy of the write end is closed. The other exits leave
    // `complete` false, with whatever had arrived.
    if (n == 0) {
      complete = true;
      return data;
    }
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return data;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
}

// A missing key gives 0, which kwin_pixels_to_rgba then refuses as a width, height, stride or
// format. A negative number becomes 0 too, rather than wrapping round to a huge size.
uint32_t lookup_u32(GVariant* results, const char* key) {
  guint32 value = 0;
  if (!g_variant_lookup(results, key, "u", &value)) {
    // Some versions send plain integers of another width.
    gint32 signed_value = 0;
    if (g_variant_lookup(results, key, "i", &signed_value)) value = guint32(std::max(0, signed_value));
  }
  return value;
}

}  // namespace

Result<std::vector<uint8_t>> kwin_pixels_to_rgba(const std::vector<uint8_t>& raw, uint32_t width, uint32_t height,
                                                 uint32_t stride, uint32_t format) {
  // The first group stores blue first and needs red and blue swapped; the second is already in
  // output order and is copied row by row.
  const bool bgra = format == 4 || format == 5 || format == 6;
  const bool rgba = format == 16 || format == 17 || format == 18;
  if (!bgra && !rgba)
    return fail(fill(_("KDE's screenshot came in a pixel format Kelvo does not know ({format})."),
                     {{"format", std::to_string(format)}}));
  // The tests build on each other: height is known not to be 0 before height - 1, and a 32-bit
  // stride of at least width * 4 proves that product fits 32 bits. The last row may lack its
  // padding: width 100, height 3 and stride 416 need 416 * 2 + 400 = 1232 bytes, not 1248.
  if (width == 0 || height == 0 || stride < uint64_t{width} * 4 || raw.size() < uint64_t{stride} * (height - 1) + width * 4)
    return fail(_("KDE's screenshot came incomplete."));
  // In these two formats the fourth byte is not used as alpha, so it is overwritten with 255 after
  // the copy.
  const bool opaque = format == 4 || format == 16;
  std::vector<uint8_t> out(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    // Source rows are stride bytes apart, output rows exactly width * 4, so any padding is dropped
    // here.
    const uint8_t* src = raw.data() + size_t{y} * stride;
    uint8_t* dst = out.data() + size_t{y} * width * 4;
    if (rgba) {
      std::memcpy(dst, src, size_t{width} * 4);
    } else {
      for (uint32_t x = 0; x < width; ++x) {
        dst[x * 4] = src[x * 4 + 2];
        dst[x * 4 + 1] = src[x * 4 + 1];
        dst[x * 4 + 2] = src[x * 4];
        dst[x * 4 + 3] = src[x * 4 + 3];
      }
    }
    if (opaque)
      for (uint32_t x = 0; x < width; ++x) dst[x * 4 + 3] = 255;
  }
  return out;
}

KwinScreenshot::KwinScreenshot(Display& display, std::function<bool()> include_pointer,
                               std::chrono::milliseconds limit, std::string bus_address)
    : display_(display), include_pointer_(std::move(include_pointer)), limit_(limit),
      bus_address_(std::move(bus_address)) {}

// Tells whether this way of capturing can be used, without taking a picture.
Result<void> KwinScreenshot::open() {
  std::lock_guard lock(mutex_);
  if (auto ok = keep_bus(bus_, bus_address_); !ok) return ok;
  if (!offers_interface(bus_.get(), kKwinName, kKwinPath, kKwinInterface))
    return fail(_("KWin's screenshot service is not running."));
  return {};
}

void KwinScreenshot::set_pointer_wanted(std::function<bool()> wanted) {
  std::lock_guard lock(mutex_);
  include_pointer_ = std::move(wanted);
}

Result<std::vector<MonitorPicture>> KwinScreenshot::capture_all() {
  std::lock_guard lock(mutex_);
  if (auto ok = keep_bus(bus_, bus_address_); !ok) return fail(ok.error());
  auto monitors = display_.monitors();
  if (!monitors) return fail(monitors.error());
  if (monitors->empty()) return fail(_("The desktop reports no monitors."));
  // Asked once for the whole capture, so the monitors agree on the pointer and the callback runs
  // on the calling thread only.
  const bool with_pointer = include_pointer_ && include_pointer_();
  // Every output asked at once: KWin renders and writes each on its own while the others'
  // pixels are read and converted here, rather than one output after the other.
  auto ask = [this, with_pointer](const MonitorInfo* monitor) { return capture_output(*monitor, with_pointer); };
  std::vector<std::future<Result<MonitorPicture>>> others;
  // Starts at 1 because this thread captures the first monitor itself; with a single monitor no
  // capture thread is started here.
  for (std::size_t i = 1; i < monitors->size(); ++i) {
    try {
      // The pointer leads into `monitors`, which stays unchanged and alive until every future has
      // been waited for.
      others.push_back(std::async(std::launch::async, ask, &(*monitors)[i]));
    } catch (const std::system_error&) {
      others.push_back(std::async(std::launch::deferred, ask, &(*monitors)[i]));  // no thread: asked in turn below
    }
  }
  std::vector<MonitorPicture> out;
  auto first = capture_output(monitors->front(), with_pointer);
  std::optional<std::string> failed;
  if (first) out.push_back(std::move(*first));
  else failed = first.error();
  // Goes on after a failure, because each capture still has to finish. One failed monitor fails
  // the whole call, with the first error in monitor order; otherwise the pictures keep that order
  // too.
  for (auto& other : others) {
    auto picture = other.get();  // each waited for, so none outlives the call
    if (!picture && !failed) failed = picture.error();
    if (picture && !failed) out.push_back(std::move(*picture));
  }
  if (failed) return fail(*failed);
  return out;
}

Result<std::optional<MonitorPicture>> KwinScreenshot::capture_current() {
  std::lock_guard lock(mutex_);
  if (auto ok = keep_bus(bus_, bus_address_); !ok) return fail(ok.error());
  const bool with_pointer = include_pointer_ && include_pointer_();
  // This method takes no screen name; the reply may say which one it was.
  auto shot = take("CaptureActiveScreen", nullptr, with_pointer);
  if (!shot) return fail(shot.error());
  // Placed on the monitor KWin names (it does since version 4); the picture is what counts.
  MonitorPicture out;
  out.picture = {std::move(shot->rgba), 0, 0, shot->width, shot->height};
  // A failed monitor list is no error here. Without a match the picture is still returned, at 0, 0
  // with scale 1 and no name.
  if (auto monitors = display_.monitors()) {
    for (const MonitorInfo& monitor : *monitors)
      if (monitor.name == shot->screen) {
        out.name = monitor.name;
        out.scale = monitor.scale;
        out.picture.x = monitor.area.x;
        out.picture.y = monitor.area.y;
      }
  }
  return std::optional<MonitorPicture>(std::move(out));
}

// Runs on several threads at once while capture_all holds mutex_, so it must neither lock that
// itself nor change members.
Result<MonitorPicture> KwinScreenshot::capture_output(const MonitorInfo& monitor, bool with_pointer) {
  auto shot = take("CaptureScreen", monitor.name.c_str(), with_pointer);
  if (!shot) return fail(shot.error());
  MonitorPicture out;
  out.name = monitor.name;
  out.scale = monitor.scale;
  out.picture = {std::move(shot->rgba), monitor.area.x, monitor.area.y, shot->width, shot->height};
  return out;
}

// One request from pipe to converted picture. `screen` is null for methods without a screen
// argument, which changes the signature of the arguments.
Result<KwinScreenshot::Shot> KwinScreenshot::take(const char* method, const char* screen, bool with_pointer) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return fail(std::strerror(errno));
  // Set before the call, so that the reader's time and the call's timeout run side by side instead
  // of adding up.
  const auto deadline = std::chrono::steady_clock::now() + limit_;
  // KWin writes the pixels while or after it answers: read them on a thread of their own, so a
  // picture larger than the pipe holds never blocks either side.
  bool complete = false;
  // `complete` is shared by reference and may be read only after reading.get(), which also ensures
  // the thread is done before this frame goes.
  auto reading = std::async(std::launch::async, [&, fd = ends[0]] { return read_to_end(fd, deadline, complete); });

  GUnixFDList* fds = g_unix_fd_list_new();
  // The first descriptor in the list has index 0, which is what the 0 for the h argument below
  // refers to.
  g_unix_fd_list_append(fds, ends[1], nullptr);
  close(ends[1]);  // the list holds its own copy; KWin's is then the only writer left

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&options, "{sv}", "include-cursor", g_variant_new_boolean(with_pointer));
  // Building the arguments uses up the options, and the call below takes over the arguments, so
  // neither is released here.
  GVariant* args = screen ? g_variant_new("(sa{sv}h)", screen, &options, 0) : g_variant_new("(a{sv}h)", &options, 0);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus_.get(), kKwinName, kKwinPath, kKwinInterface, method, args, G_VARIANT_TYPE("(a{sv})"),
      G_DBUS_CALL_FLAGS_NONE, int(limit_.count()), fds, nullptr, nullptr, &error);
  g_object_unref(fds);  // closes our copy of the write end: end of data once KWin closes its own

  // Has to follow the unref above: with a write end still open in this process, the reader would
  // see no end of data and wait out the deadline. It also precedes every return below, so the pipe
  // is closed on failures too.
  std::vector<uint8_t> raw = reading.get();
  close(ends[0]);
  if (!reply) {
    g_autofree gchar* remote = error ? g_dbus_error_get_remote_error(error) : nullptr;
    if (remote && std::strstr(remote, "NoAuthorized"))
      return fail(_("KDE does not let Kelvo take screenshots: Kelvo's installed desktop entry must grant it."));
    // Removes the D-Bus error name from the front of the message, leaving the text meant for
    // people.
    if (error) g_dbus_error_strip_remote_error(error);
    return fail(fill(_("KDE's screenshot service failed ({error})."), {{"error", error ? error->message : "?"}}));
  }
  // The call succeeded, but the pipe did not reach its end, so the pixels may be cut short.
  if (!complete) return fail(_("KDE did not send the screenshot in time."));

  g_autoptr(GVariant) results = g_variant_get_child_value(reply, 0);
  Shot shot;
  shot.width = lookup_u32(results, "width");
  shot.height = lookup_u32(results, "height");
  const uint32_t stride = lookup_u32(results, "stride"), format = lookup_u32(results, "format");
  auto rgba = kwin_pixels_to_rgba(raw, shot.width, shot.height, stride, format);
  if (!rgba) return fail(rgba.error());
  shot.rgba = std::move(*rgba);
  const gchar* name = nullptr;
  // `name` points into `results`, which is released on return, so the text has to be taken over
  // here. Without the key shot.screen keeps its initial value.
  if (g_variant_lookup(results, "screen", "&s", &name) && name) shot.screen = name;
  return shot;
}

}  // namespace kelvo
