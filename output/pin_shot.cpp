/*
 * Puts the editor's picture on the desktop as a pin, and carries out the copy and save a pin
 * offers later. Pinning checks the request and the monitor before it opens the pin, and ends the
 * shot last. The pin's actions hand their pixels to a background task, which reports through
 * notifications. Saving shares the app's busy flag with other work, so it is refused while that
 * flag is set.
 */
#include "output/pin_shot.h"

#include <algorithm>
#include <utility>

#include "app/file_locations.h"
#include "app/raw_request.h"
#include "base/translate.h"
#include "capture/notify_user.h"
#include "capture/shot.h"
#include "output/copy_save.h"
#include "output/jpeg_encoder.h"
#include "output/png_encoder.h"
#include "platform/pins.h"
#include "settings/current_settings.h"

namespace kelvo {
namespace {

// Clears the flag on every way out of the scope. Make one only after winning the flag, or it would
// release someone else's claim.
struct BusyRelease {
  std::atomic<bool>& busy;
  ~BusyRelease() { busy.store(false); }
};

}  // namespace

Result<void> pin_shot(App& app, CommandCall& call, uint64_t editor) {
  if (!app.services.pins) return fail(_("Pictures cannot be pinned here."));
  auto left = header_u32(call, "x-left");
  if (!left) return fail(left.error());
  auto top = header_u32(call, "x-top");
  if (!top) return fail(top.error());
  auto picture = read_copy_request(call);
  if (!picture) return fail(picture.error());
  // With a monitor at x = 1920 and 2560 wide, an x-left of 100 puts the pin at 2020, and 3000 is
  // held at 4480.
  auto monitor = shot_picture_rect(app, editor);
  if (!monitor) return fail(_("The screenshot is gone."));

  // The editor's picture is the monitor's, pixel for pixel: its place there is the place on
  // the desktop once the monitor's corner is added. A place past the picture is held at its edge.
  PinPicture pin{std::move(picture->rgba), picture->width, picture->height,
                 int32_t(monitor->x + int64_t(std::min(*left, monitor->width))),
                 int32_t(monitor->y + int64_t(std::min(*top, monitor->height)))};
  // A pin that fails to open returns here, before end_shot, so the shot is not ended.
  if (auto opened = app.services.pins->open(std::move(pin)); !opened) return opened;
  end_shot(app);
  return {};
}

Result<void> copy_pinned(App& app, std::vector<uint8_t> rgba, uint32_t width, uint32_t height) {
  return app.services.clipboard->write_image(std::move(rgba), width, height);
}

Result<std::optional<std::string>> save_pinned(App& app, const std::vector<uint8_t>& rgba, uint32_t width,
                                               uint32_t height) {
  const Settings settings = current_settings(app.shared);
  // Any format other than "jpg" is saved as PNG; the quality setting counts for JPEG alone.
  const std::string ext = settings.format == "jpg" ? "jpg" : "png";
  auto bytes = ext == "jpg" ? encode_jpeg(rgba, width, height, settings.quality) : encode_png(rgba, width, height);
  if (!bytes) return fail(bytes.error());
  auto folder = ensure_save_folder(app);
  if (!folder) return fail(folder.error());
  Clock& clock = *app.services.clock;
  const std::string name = "Kelvo " + clock.format_local(clock.now(), "%Y-%m-%d %H-%M-%S");
  std::string path = free_file_name(*folder, name, ext);
  std::string suggested = path.substr(path.rfind('/') + 1);

  // One dialog at a time, and no capture under it.
  if (app.shared.busy.exchange(true)) return fail(_("Kelvo is busy. Try again."));
  // Made after the exchange, so the refusal above leaves the other holder's flag set. Encoding is
  // already done by now.
  BusyRelease release{app.shared.busy};
  return save_through_dialog(app, *folder, suggested, ext, *bytes);
}

// The actions and their tasks keep a reference to app, so app must outlive them.
void connect_pin_actions(App& app) {
  if (!app.services.pins) return;
  PinActions actions;
  actions.copy = [&app](std::vector<uint8_t> rgba, uint32_t width, uint32_t height) {
    // mutable lets the task move its pixels on to the clipboard; the save task only reads its own.
    app.services.threads->run_task([&app, rgba = std::move(rgba), width, height]() mutable {
      auto copied = copy_pinned(app, std::move(rgba), width, height);
      if (copied) notify_copied(app);
      else notify_user(app, copied.error(), true);
    });
  };
  actions.save = [&app](std::vector<uint8_t> rgba, uint32_t width, uint32_t height) {
    app.services.threads->run_task([&app, rgba = std::move(rgba), width, height] {
      auto saved = save_pinned(app, rgba, width, height);
      if (!saved) notify_user(app, saved.error(), true);
      else if (*saved) notify_saved(app, **saved);
    });
  };
  app.services.pins->set_actions(std::move(actions));
}

}  // namespace kelvo
