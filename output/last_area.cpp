/*
 * Cuts the remembered selection out of a fresh capture and copies it or saves it as a new file.
 * start_last_area spawns a thread that takes the shared busy flag and runs repeat, which fetches
 * the stored record, captures the monitors and hands one picture to cut_selection. There the JSON
 * passes through read_shape, bounds_of and inside, all in pixels relative to that picture's own
 * corner. Failures come back as Result text, and the saving flag chooses how the notification
 * words them.
 */
#include "output/last_area.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "app/file_locations.h"
#include "base/translate.h"
#include "capture/capture_screens.h"
#include "capture/countdown.h"
#include "capture/notify_user.h"
#include "output/jpeg_encoder.h"
#include "output/picture_file.h"
#include "output/png_encoder.h"
#include "settings/current_settings.h"

namespace kelvo {
namespace {

using json = nlohmann::json;

// The smallest usable width and height, as in the editor.
constexpr double kMinSide = 4;

struct Point {
  double x, y;
};

struct Shape {
  std::string kind;                   // "rect", "full", "ellipse", "free" or "points"
  double x = 0, y = 0, w = 0, h = 0;  // box shapes
  std::vector<Point> points;          // point shapes
};

// The type is tested first because get<double> throws on a string. NaN is refused because it
// compares false with everything and would pass each range check in cut_selection.
bool number(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// Keys are tested with contains before each lookup, since operator[] on a const object must not be
// given a missing key. Box shapes leave points empty, which bounds_of uses to tell the two
// families apart.
std::optional<Shape> read_shape(const json& s) {
  if (!s.is_object() || !s.contains("shape") || !s["shape"].is_string()) return std::nullopt;
  Shape shape{s["shape"].get<std::string>()};
  if (shape.kind == "rect" || shape.kind == "full" || shape.kind == "ellipse") {
    for (const char* key : {"x", "y", "w", "h"})
      if (!s.contains(key) || !number(s[key])) return std::nullopt;
    shape.x = s["x"].get<double>();
    shape.y = s["y"].get<double>();
    shape.w = s["w"].get<double>();
    shape.h = s["h"].get<double>();
    return shape;
  }
  if (shape.kind != "free" && shape.kind != "points") return std::nullopt;
  if (!s.contains("points") || !s["points"].is_array() || s["points"].size() < 3) return std::nullopt;
  for (auto& p : s["points"]) {
    if (!p.is_object() || !p.contains("x") || !p.contains("y") || !number(p["x"]) || !number(p["y"]))
      return std::nullopt;
    shape.points.push_back({p["x"].get<double>(), p["y"].get<double>()});
  }
  return shape;
}

// Whole-pixel bounds: [x0, x1) × [y0, y1).
struct Bounds {
  double x0, y0, x1, y1;
};

// Rounds outward so partly covered pixels are kept: x 10.4 with w 20.2 gives 10 to 31, 21 pixels
// wide. A negative w or h ends up below kMinSide and is refused by the caller.
Bounds bounds_of(const Shape& s) {
  if (s.points.empty()) return {std::floor(s.x), std::floor(s.y), std::ceil(s.x + s.w), std::ceil(s.y + s.h)};
  Bounds b{s.points[0].x, s.points[0].y, s.points[0].x, s.points[0].y};
  for (auto& p : s.points) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return {std::floor(b.x0), std::floor(b.y0), std::ceil(b.x1), std::ceil(b.y1)};
}

// Whether a pixel centre lies in the shape: the ellipse's equation, the outline's even-odd rule.
bool inside(const Shape& s, Point p) {
  if (s.kind == "rect" || s.kind == "full") return true;
  if (s.kind == "ellipse") {
    // Scales the offset from the centre so the rim lies at 1. The minimum side checked in
    // cut_selection keeps w and h above 2, so neither divisor is zero.
    double dx = (p.x - s.x - s.w / 2) / (s.w / 2), dy = (p.y - s.y - s.h / 2) / (s.h / 2);
    return dx * dx + dy * dy <= 1;
  }
  bool in = false;
  // j trails i and starts at the last point, so the closing edge is counted too.
  for (std::size_t i = 0, j = s.points.size() - 1; i < s.points.size(); j = i++) {
    const Point &a = s.points[i], &b = s.points[j];
    // A horizontal edge fails the first test, so b.y - a.y is never zero here. The edge from (10,
    // 0) to (20, 10) crosses y 5 at x 15, and a point left of that flips in.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The lambda returns a copy, so the lock is not held during the capture and encoding.
Result<std::optional<LastSelection>> remembered(App& app) {
  return app.shared.last_selection.with_locked([](std::optional<LastSelection>& last) { return last; });
}

// Capture, cut, and copy or save. Returns what the caller prints: "Copied." or the path.
// `saving` is set once the picture is cut and its save begins.
Result<std::string> repeat(App& app, bool save, bool quiet, bool& saving) {
  auto last = remembered(app);
  if (!last) return fail(last.error());
  if (!*last) return fail(_("No area to repeat yet."));

  auto pictures = capture_screens(app);
  if (!pictures) return fail(pictures.error());
  // The index was stored earlier, and this capture may hold fewer monitors.
  if ((*last)->index >= pictures->size()) return fail(_("The monitor of the last area is not there any more."));
  auto cut = cut_selection((*pictures)[(*last)->index], (*last)->selection);
  // The cut owns its pixels, so the full captures can go before encoding.
  pictures->clear();
  if (!cut) return fail(cut.error());

  if (!save) {
    if (auto copied = app.services.clipboard->write_image(std::move(cut->rgba), cut->width, cut->height); !copied)
      return fail(copied.error());
    if (!quiet) notify_copied(app);
    return std::string(_("Copied."));
  }

  // Set before the folder is looked up, so a folder failure is also worded as a failed save.
  saving = true;
  const Settings settings = current_settings(app.shared);
  auto folder = ensure_save_folder(app);
  if (!folder) return fail(folder.error());
  const std::string& ext = settings.format;
  // JPEG drops alpha, so pixels outside an ellipse or outline, zeroed by the cut, come out black.
  auto bytes = ext == "jpg" ? encode_jpeg(cut->rgba, cut->width, cut->height, settings.quality)
                            : encode_png(cut->rgba, cut->width, cut->height);
  if (!bytes) return fail(bytes.error());
  Clock& clock = *app.services.clock;
  const std::string name = "Kelvo " + clock.format_local(clock.now(), "%Y-%m-%d %H-%M-%S");
  auto written =
      write_new_file(free_file_name(*folder, name, ext), *bytes, [&] { return free_file_name(*folder, name, ext); });
  if (!written)
    return fail(fill(_("Cannot save into {folder}: {reason}"), {{"folder", *folder}, {"reason", written.error()}}));
  if (!quiet) notify_saved(app, *written);
  return written;
}

}  // namespace

Result<CutOut> cut_selection(const ScreenPicture& picture, const json& selection) {
  auto shape = read_shape(selection);
  const std::string no_fit = _("The last area does not fit the screen any more.");
  if (!shape) return fail(_("The last area cannot be read."));
  Bounds b = bounds_of(*shape);
  if (b.x1 - b.x0 < kMinSide || b.y1 - b.y0 < kMinSide) return fail(_("The last area cannot be read."));
  // Must precede the casts below, as converting a negative double to an unsigned type is
  // undefined. The far edges are exclusive, so x1 may equal the width.
  if (b.x0 < 0 || b.y0 < 0 || b.x1 > picture.width || b.y1 > picture.height) return fail(no_fit);
  if (picture.pixels.size() < std::size_t(picture.width) * picture.height * 4) return fail(no_fit);

  CutOut out;
  out.width = uint32_t(b.x1 - b.x0);
  out.height = uint32_t(b.y1 - b.y0);
  out.rgba.resize(std::size_t(out.width) * out.height * 4);
  for (uint32_t y = 0; y < out.height; ++y) {
    std::size_t source_x = std::size_t(b.x0), source_y = std::size_t(b.y0) + y;
    const uint8_t* from = &picture.pixels[(source_y * picture.width + source_x) * 4];
    uint8_t* to = &out.rgba[std::size_t(y) * out.width * 4];
    std::memcpy(to, from, std::size_t(out.width) * 4);
    for (uint32_t x = 0; x < out.width; ++x)
      if (!inside(*shape, {b.x0 + x + 0.5, b.y0 + y + 0.5})) std::memset(to + std::size_t(x) * 4, 0, 4);
  }
  return out;
}

void start_last_area(App& app, bool save, std::function<void(Result<std::string>)> done) {
  app.services.threads->spawn([&app, save, done = std::move(done)] {
    // A caller that hears the outcome (the command line) prints it: no notification besides.
    const bool quiet = bool(done);
    auto tell = [&](Result<std::string> outcome) {
      if (done) done(std::move(outcome));
    };
    // exchange returns the previous value: true means another holder, whose flag this path must
    // leave set.
    if (app.shared.busy.exchange(true)) {
      if (done) return tell(fail(refuse_while_busy(app)));
      // The tray's press: it cancels a countdown or is told what Kelvo is busy with.
      if (!cancel_countdown(app)) tell_busy(app);
      return;
    }
    Result<std::string> outcome = fail("");
    bool saving = false;
    {
      // The inner block ends before the notification and the callback, so neither runs with busy
      // held.
      struct Release {
        std::atomic<bool>& busy;
        ~Release() { busy.store(false); }
      } release{app.shared.busy};
      outcome = repeat(app, save, quiet, saving);
    }
    if (!outcome && !quiet)
      notify_user(app,
                  saving ? fill(_("Could not save the screenshot: {reason}"), {{"reason", outcome.error()}})
                         : fill(_("Could not take the screenshot. {reason}"), {{"reason", outcome.error()}}),
                  true);
    // Moves outcome away, so it has to follow the notification that reads its error.
    tell(std::move(outcome));
  });
}

}  // namespace kelvo
