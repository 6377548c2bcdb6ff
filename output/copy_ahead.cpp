/*
 * Encodes the PNG of a picture area before a copy asks for it, so that the copy can take finished
 * bytes. prepare_area stores a PreparedPng in the current shot and queues a low-priority thread
 * for it; prepared_for finds it again, and get() returns its result, encoding on the calling
 * thread if nobody has started. The started_ flag, guarded by mutex_, lets one thread do the work,
 * and the encoding runs with neither that mutex nor the shot's lock held.
 */
#include "output/copy_ahead.h"

#include <span>
#include <utility>

#include "base/step_timing.h"
#include "base/translate.h"
#include "output/png_encoder.h"

namespace kelvo {

PreparedPng::PreparedPng(uint64_t editor, PictureArea area, std::shared_ptr<const std::vector<ScreenPicture>> pictures)
    : editor(editor), area(area), pictures_(std::move(pictures)) {}

bool PreparedPng::is_for(uint64_t other_editor, const PictureArea& other) const {
  return editor == other_editor && area.shot == other.shot && area.x == other.x && area.y == other.y &&
         area.width == other.width && area.height == other.height;
}

bool PreparedPng::make_unless_started() {
  std::shared_ptr<const std::vector<ScreenPicture>> pictures;
  {
    std::lock_guard lock(mutex_);
    if (started_) return false;
    started_ = true;
    pictures = std::move(pictures_);
  }
  // Stays the answer when the pictures are null or the editor index is past their end, so png_ is
  // filled even then and waiting threads wake up.
  Result<std::shared_ptr<const PngBytes>> made = fail(_("The screenshot is gone."));
  if (pictures && editor < pictures->size()) {
    auto png = encode_area((*pictures)[editor], area);
    if (png)
      made = std::make_shared<const PngBytes>(std::move(*png));
    else
      made = fail(png.error());
  }
  pictures.reset();  // the shot may have ended meanwhile: its pixels go now
  {
    std::lock_guard lock(mutex_);
    png_ = std::move(made);
  }
  made_.notify_all();
  return true;
}

Result<std::shared_ptr<const PngBytes>> PreparedPng::get() {
  make_unless_started();
  std::unique_lock lock(mutex_);
  // Passes at once when this thread has just encoded. The result is never cleared, so later calls
  // get the same bytes or the same error.
  made_.wait(lock, [&] { return png_.has_value(); });
  return *png_;
}

Result<PngBytes> encode_area(const ScreenPicture& picture, const PictureArea& area) {
  if (area.x == 0 && area.width == picture.width) {
    // Summed in 64 bits: y 4294967295 plus height 1 would wrap to 0 in 32 bits and pass the check.
    const uint64_t bottom = uint64_t(area.y) + area.height;
    const std::size_t stride = std::size_t(picture.width) * 4;
    if (area.height == 0 || bottom > picture.height || picture.pixels.size() < stride * picture.height)
      return fail(_("The picture is incomplete."));
    // For a picture 100 wide the stride is 400 bytes, so y 10 and height 20 give 8000 bytes from
    // offset 4000.
    std::span<const uint8_t> rows(picture.pixels.data() + area.y * stride, area.height * stride);
    return encode_png(rows, area.width, area.height);
  }
  auto rgba = cut_area(picture, area);
  if (!rgba) return fail(rgba.error());
  return encode_png(*rgba, area.width, area.height);
}

Result<void> prepare_area(App& app, uint64_t editor, const PictureArea& area) {
  // Declared outside the lambda so that a replaced area is released after the shot's lock, not
  // under it.
  std::shared_ptr<PreparedPng> fresh, replaced;
  auto current = app.shared.current_shot.with_locked([&](CurrentShot& shot) {
    if (shot.id != area.shot || !shot.pictures || editor >= shot.pictures->size()) return false;
    if (shot.prepared && shot.prepared->is_for(editor, area)) return true;
    fresh = std::make_shared<PreparedPng>(editor, area, shot.pictures);
    replaced = std::exchange(shot.prepared, fresh);
    return true;
  });
  if (!current) return fail(current.error());
  if (!*current) return fail(_("The screenshot is gone."));
  replaced.reset();  // its encode, if started, finishes on its own thread and is thrown away
  if (!fresh) return {};
  // The thread holds the area only weakly until it starts: an area replaced or a shot ended
  // before then costs nothing.
  app.services.threads->spawn_low_priority([weak = std::weak_ptr<PreparedPng>(fresh)] {
    if (auto prepared = weak.lock(); prepared && prepared->make_unless_started()) step_timing("copy ahead: encoded");
  });
  return {};
}

void forget_prepared_area(App& app, uint64_t editor) {
  std::shared_ptr<PreparedPng> dropped;
  (void)app.shared.current_shot.with_locked([&](CurrentShot& shot) {
    if (shot.prepared && shot.prepared->editor == editor) dropped = std::exchange(shot.prepared, {});
  });
}

std::shared_ptr<PreparedPng> prepared_for(App& app, uint64_t editor, const PictureArea& area) {
  auto found = app.shared.current_shot.with_locked([&](CurrentShot& shot) -> std::shared_ptr<PreparedPng> {
    if (shot.id != area.shot || !shot.prepared || !shot.prepared->is_for(editor, area)) return nullptr;
    return shot.prepared;
  });
  // A failed lock looks like nothing prepared; copy_area then goes on to encode for itself.
  return found ? *found : nullptr;
}

}  // namespace kelvo
