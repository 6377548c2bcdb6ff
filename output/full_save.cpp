#include "output/full_save.h"

#include <optional>
#include <string>

#include "app/file_locations.h"
#include "capture/capture_screens.h"
#include "capture/notify_user.h"
#include "capture/shot.h"
#include "output/jpeg_encoder.h"
#include "output/picture_file.h"
#include "output/png_encoder.h"
#include "platform/window_shell.h"
#include "settings/current_settings.h"

namespace kelvo {
namespace {

bool contains(const ScreenPicture& p, const PointerPosition& at) {
  return at.x >= p.x && at.y >= p.y && at.x < double(p.x) + p.width && at.y < double(p.y) + p.height;
}

// The first picture under the pointer; the first picture when the pointer is on none or unknown.
std::size_t picture_under(const std::vector<ScreenPicture>& pictures, const std::optional<PointerPosition>& pointer) {
  if (pointer)
    for (std::size_t i = 0; i < pictures.size(); ++i)
      if (contains(pictures[i], *pointer)) return i;
  return 0;
}

Result<std::vector<uint8_t>> encode(const ScreenPicture& picture, const Settings& settings) {
  if (settings.format == "jpg") return encode_jpeg(picture.pixels, picture.width, picture.height, settings.quality);
  return encode_png(picture.pixels, picture.width, picture.height);
}

// Capture, pick, name, encode, write. Returns the path of the new file.
Result<std::string> save_full_screen(App& app) {
  std::optional<PointerPosition> pointer;
  if (auto p = app.services.windows->pointer_position()) pointer = *p;

  auto pictures = capture_screens(app);
  if (!pictures) return fail(pictures.error());
  ScreenPicture picture = std::move((*pictures)[picture_under(*pictures, pointer)]);
  pictures->clear();

  const Settings settings = current_settings(app.shared);
  auto folder = ensure_save_folder(app);
  if (!folder) return fail(folder.error());

  Clock& clock = *app.services.clock;
  const std::string name = "Kelvo " + clock.format_local(clock.now(), "%Y-%m-%d %H-%M-%S");
  const std::string& ext = settings.format;

  const unsigned __int128 needed = (unsigned __int128)picture.width * picture.height * 4;
  if (needed > UINT64_MAX || picture.pixels.size() < needed) return fail("The picture is incomplete.");

  // Encoded in memory first, so a failing encoder never leaves a file behind.
  auto bytes = encode(picture, settings);
  if (!bytes) return fail(bytes.error());
  picture.pixels = {};
  return write_new_file(free_file_name(*folder, name, ext), *bytes,
                        [&] { return free_file_name(*folder, name, ext); });
}

// Releases `busy` however the save ends, a thrown failure included.
struct BusyRelease {
  std::atomic<bool>& busy;
  ~BusyRelease() { busy.store(false); }
};

}  // namespace

void start_full_save(App& app) {
  app.services.threads->spawn([&app] {
    if (app.shared.busy.exchange(true)) return;
    Result<std::string> saved = fail("");
    {
      BusyRelease release{app.shared.busy};
      saved = save_full_screen(app);
    }
    if (!saved) {
      end_shot(app);
      notify_user(app, "Could not take the screenshot. " + saved.error(), true);
      return;
    }
    notify_user(app, "Saved: " + *saved, false);
  });
}

}  // namespace kelvo
