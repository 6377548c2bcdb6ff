#include "output/full_save.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "app/file_locations.h"
#include "base/picture_name.h"
#include "base/translate.h"
#include "base/step_timing.h"
#include "capture/capture_screens.h"
#include "capture/countdown.h"
#include "capture/notify_user.h"
#include "capture/shot.h"
#include "output/jpeg_encoder.h"
#include "output/picture_file.h"
#include "output/png_encoder.h"
#include "settings/current_settings.h"

namespace kelvo {
namespace {

// Left and top edges count as inside, right and bottom do not, so a point on the border of two
// adjoining pictures is in one only. The sums are made in double because x may be negative while
// width is unsigned.
bool contains(const ScreenPicture& p, double x, double y) {
  return x >= p.x && y >= p.y && x < double(p.x) + p.width && y < double(p.y) + p.height;
}

// The picture of the monitor the user is on: the one with the monitor's area, else the first
// under the area's centre; the first picture when the monitor is unknown or has no picture.
std::size_t picture_of(const std::vector<ScreenPicture>& pictures, const std::optional<MonitorInfo>& monitor) {
  if (!monitor) return 0;
  const Rect& a = monitor->area;
  // Exact matches are sought among all pictures first, since with overlapping monitors the centre
  // can lie in more than one.
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const ScreenPicture& p = pictures[i];
    if (p.x == a.x && p.y == a.y && p.width == a.width && p.height == a.height) return i;
  }
  // Helps when the reported size differs from the captured one: an area at 1920,0 of 1280x720 has
  // its centre at 2560,360, which lies in a picture at 1920,0 of 2560x1440.
  for (std::size_t i = 0; i < pictures.size(); ++i)
    if (contains(pictures[i], a.x + a.width / 2.0, a.y + a.height / 2.0)) return i;
  return 0;
}

// The picture the request names, taken out of `pictures`.
Result<ScreenPicture> pick(App& app, std::vector<ScreenPicture>& pictures, const MonitorPick& monitor) {
  if (pictures.empty()) return fail(_("No monitor found."));
  switch (monitor.kind) {
    case MonitorPick::All:
      // Builds a new picture and leaves the list as it is; the other choices move one picture out
      // of it.
      return whole_desktop(pictures);
    case MonitorPick::Index:
      if (monitor.index >= pictures.size())
        return fail(
            pictures.size() == 1
                ? fill(_("There is no monitor {number}; this desktop has only monitor 0."),
                       {{"number", std::to_string(monitor.index)}})
                : fill(_("There is no monitor {number}; this desktop has monitors 0 to {last}."),
                       {{"number", std::to_string(monitor.index)}, {"last", std::to_string(pictures.size() - 1)}}));
      return std::move(pictures[monitor.index]);
    case MonitorPick::Pointer:
      break;
  }
  // Without a display service, or when its query fails, this stays empty and picture_of falls back
  // to picture 0.
  std::optional<MonitorInfo> current;
  if (app.services.display)
    if (auto m = app.services.display->current_monitor()) current = std::move(*m);
  return std::move(pictures[picture_of(pictures, current)]);
}

// The picture the request names. The monitor the user is on comes straight from a desktop
// that captures it by itself (it knows best which it is), else from every monitor's pictures.
Result<ScreenPicture> capture_picked(App& app, const MonitorPick& monitor) {
  if (monitor.kind == MonitorPick::Pointer) {
    auto current = capture_current_screen(app);
    // An error here is final. Only a success that holds no picture goes on to capturing every
    // monitor.
    if (!current) return fail(current.error());
    if (*current) return std::move(**current);
  }
  auto pictures = capture_screens(app);
  if (!pictures) return fail(pictures.error());
  step_timing("save: captured");
  return pick(app, *pictures, monitor);
}

// Uses up the picture's pixels: PNG filters them in place, with no second picture-sized buffer.
Result<std::vector<uint8_t>> encode(ScreenPicture& picture, bool jpeg, int quality) {
  if (!jpeg) return encode_png_in_place(std::move(picture.pixels), picture.width, picture.height);
  auto bytes = encode_jpeg(picture.pixels, picture.width, picture.height, quality);
  picture.pixels = {};
  return bytes;
}

// How far a save got: a failure once the picture is taken is a failure to save it.
enum class Stage { taking, saving };

// The monitor the user is on, encoded where the capture keeps its pixels: no picture-sized
// buffer of fresh memory, whose first touch after an idle spell costs as much as the capture
// and the encoding together. Nothing where the capture keeps no such memory or the monitor is
// not known: the caller captures and picks as usual.
std::optional<Result<std::vector<uint8_t>>> encode_in_place(App& app, const MonitorPick& monitor, bool jpeg,
                                                             int quality, Stage& stage) {
  if (monitor.kind != MonitorPick::Pointer || !app.services.display || !app.services.screens->can_capture_in_place())
    return std::nullopt;
  auto current = app.services.display->current_monitor();
  if (!current) return std::nullopt;
  std::optional<Result<std::vector<uint8_t>>> bytes;
  const std::size_t room = current->area.height;  // PNG's filter byte a row
  auto lent = capture_screens_in_place(app, current->area, room, [&](ScreenCapture::Lent& picture) {
    step_timing("save: captured");
    stage = Stage::saving;
    if (jpeg)
      bytes = encode_jpeg(picture.bytes.first(std::size_t(picture.width) * picture.height * 4), picture.width,
                          picture.height, quality);
    else
      bytes = encode_png_in_place(picture.bytes, picture.width, picture.height);
  });
  if (!lent) return Result<std::vector<uint8_t>>(fail(lent.error()));
  return bytes;
}

// The picture the request names, encoded.
Result<std::vector<uint8_t>> capture_and_encode(App& app, const MonitorPick& monitor, bool jpeg, int quality,
                                                Stage& stage) {
  if (auto bytes = encode_in_place(app, monitor, jpeg, quality, stage)) return std::move(*bytes);
  auto captured = capture_picked(app, monitor);
  if (!captured) return fail(captured.error());
  ScreenPicture picture = std::move(*captured);
  const unsigned __int128 needed = (unsigned __int128)picture.width * picture.height * 4;
  if (needed > UINT64_MAX || picture.pixels.size() < needed) return fail(_("The picture is incomplete."));
  step_timing("save: picked");
  stage = Stage::saving;
  return encode(picture, jpeg, quality);
}

// Countdown, capture, pick, encode, name, write. Returns the path of the new file. Encoded in
// memory first, so a failing encoder never leaves a file behind. `stage` tells how far it got.
// For a stream the encoded picture is left in `for_stream`: writing it may wait on a slow
// reader, which must not hold `busy`.
Result<std::string> save_full_screen(App& app, const FullSaveRequest& request, Stage& stage,
                                     std::vector<uint8_t>& for_stream) {
  if (request.countdown_ms > 0 && !count_down(app, request.countdown_ms)) return fail(_(kCountdownCancelled));

  step_timing("save: capturing");
  const Settings settings = current_settings(app.shared);
  const bool jpeg = request.stream ? false : request.path ? picture_format_of(*request.path) == "jpg" : settings.format == "jpg";
  auto bytes = capture_and_encode(app, request.monitor, jpeg, settings.quality, stage);
  if (!bytes) return fail(bytes.error());
  step_timing("save: encoded");

  if (request.stream) {
    for_stream = std::move(*bytes);
    return std::string();
  }

  if (request.path) {
    auto written = write_new_file(*request.path, *bytes, nullptr);
    if (!written)
      return fail(fill(_("Cannot save {path}: {reason}"), {{"path", *request.path}, {"reason", written.error()}}));
    return written;
  }

  auto folder = ensure_save_folder(app);
  if (!folder) return fail(folder.error());
  Clock& clock = *app.services.clock;
  const std::string name = "Kelvo " + clock.format_local(clock.now(), "%Y-%m-%d %H-%M-%S");
  const std::string& ext = settings.format;
  return write_new_file(free_file_name(*folder, name, ext), *bytes,
                        [&] { return free_file_name(*folder, name, ext); });
}

// A press that found `busy` taken by a full-screen save with nobody behind it: it is now
// behind it, and that save's thread runs it next.
bool wait_behind_running_save(Shared& shared) {
  BusyWith running = BusyWith::kFullSave;
  return shared.busy_with.compare_exchange_strong(running, BusyWith::kFullSaveAndOneMore);
}

// After a save: true when a press waits behind it (`busy` stays held, for its save); false
// once `busy` is let go. A press that comes in between is either seen here or finds `busy`
// free, never neither.
bool next_save_waits(Shared& shared) {
  for (;;) {
    BusyWith waiting = BusyWith::kFullSaveAndOneMore;
    if (shared.busy_with.compare_exchange_strong(waiting, BusyWith::kFullSave)) return true;
    BusyWith alone = BusyWith::kFullSave;
    if (shared.busy_with.compare_exchange_strong(alone, BusyWith::kOther)) {
      shared.busy.store(false);
      return false;
    }
  }
}

// Releases `busy` however the saves end, a thrown failure included.
struct BusyRelease {
  Shared& shared;
  bool held = true;
  ~BusyRelease() {
    if (!held) return;
    shared.busy_with.store(BusyWith::kOther);
    shared.busy.store(false);
  }
};

// Tells how one save ended: the user, for a save into the save folder, and the caller. A picture
// for a stream is written here, out of the save itself: a slow reader holds up nobody's capture.
void tell_outcome(App& app, const FullSaveRequest& request, Result<std::string> saved, Stage stage,
                  const std::vector<uint8_t>& for_stream) {
  auto tell = [&](Result<std::string> outcome) {
    if (request.done) request.done(std::move(outcome));
  };
  if (request.stream) {
    if (saved) {
      auto written = write_to_stream(request.stream->get(), for_stream);
      if (!written) saved = fail(fill(_("Cannot write to standard output: {reason}"), {{"reason", written.error()}}));
    }
    // Closed before the answer, so that a reader of the client's output sees its end.
    request.stream->reset();
  }
  // A file the user named is their own business, and a caller that prints the outcome (the
  // command line) has told the user already: only the caller hears how it went.
  const bool named = request.path.has_value() || request.stream;
  const bool quiet = named || request.done;
  if (!saved) {
    bool cancelled = saved.error() == _(kCountdownCancelled);
    std::string text = cancelled || named ? saved.error()
                       : stage == Stage::saving
                           ? fill(_("Could not save the screenshot: {reason}"), {{"reason", saved.error()}})
                           : fill(_("Could not take the screenshot. {reason}"), {{"reason", saved.error()}});
    if (!named && !cancelled) {
      end_shot(app);
      if (!quiet) notify_user(app, text, true);
    }
    return tell(fail(text));
  }
  if (!quiet) notify_saved(app, *saved);
  tell(saved);
}

}  // namespace

ScreenPicture whole_desktop(const std::vector<ScreenPicture>& pictures) {
  int64_t left = std::numeric_limits<int64_t>::max(), top = left;
  int64_t right = std::numeric_limits<int64_t>::min(), bottom = right;
  for (auto& p : pictures) {
    left = std::min<int64_t>(left, p.x);
    top = std::min<int64_t>(top, p.y);
    right = std::max<int64_t>(right, int64_t(p.x) + p.width);
    bottom = std::max<int64_t>(bottom, int64_t(p.y) + p.height);
  }
  ScreenPicture out;
  if (pictures.empty()) return out;
  out.x = int32_t(left);
  out.y = int32_t(top);
  out.width = uint32_t(right - left);
  out.height = uint32_t(bottom - top);
  const std::size_t bytes = std::size_t(out.width) * out.height * 4;
  out.pixels.reserve(bytes + out.height);  // room for the PNG encoder to work in place
  out.pixels.assign(bytes, 0);
  for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
  for (auto& p : pictures) {
    const std::size_t row_bytes = std::size_t(p.width) * 4;
    if (p.pixels.size() < row_bytes * p.height) continue;
    for (uint32_t y = 0; y < p.height; ++y) {
      std::size_t at = ((std::size_t(p.y - top) + y) * out.width + std::size_t(p.x - left)) * 4;
      std::memcpy(&out.pixels[at], &p.pixels[y * row_bytes], row_bytes);
    }
  }
  return out;
}

void start_full_save(App& app, FullSaveRequest request) {
  app.services.threads->spawn([&app, request = std::move(request)] {
    if (app.shared.busy.exchange(true)) {
      if (request.done) return request.done(fail(refuse_while_busy(app)));
      // A press: it cancels a countdown, or waits behind a running full-screen save (one
      // press; another one now is told), or is told what Kelvo is busy with.
      if (!cancel_countdown(app) && !wait_behind_running_save(app.shared)) tell_busy(app);
      return;
    }
    app.shared.busy_with.store(BusyWith::kFullSave);
    BusyRelease release{app.shared};
    // A press that waited is the shortcut's save, whoever asked for the one before it.
    const FullSaveRequest press;
    const FullSaveRequest* current = &request;
    while (release.held) {
      Stage stage = Stage::taking;
      std::vector<uint8_t> for_stream;
      Result<std::string> saved = save_full_screen(app, *current, stage, for_stream);
      release.held = next_save_waits(app.shared);
      tell_outcome(app, *current, std::move(saved), stage, for_stream);
      current = &press;
    }
  });
}

}  // namespace kelvo
