#pragma once
// "prepare_area": the editor tells which plain area a copy would take now (its selection has
// settled), and that area's PNG is encoded ahead on a low-priority thread, so that the copy finds
// the bytes ready. One area is prepared per shot: another area replaces it (a prepare not yet
// started is then skipped), and it goes when the shot ends.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/shared.h"
#include "base/result.h"
#include "output/copy_area.h"
#include "platform/image.h"

namespace kelvo {

using PngBytes = std::vector<uint8_t>;

// The PNG of `area` of picture `editor`, made once by whichever thread gets to it first.
struct PreparedPng {
  PreparedPng(uint64_t editor, PictureArea area, std::shared_ptr<const std::vector<ScreenPicture>> pictures);
  // Encodes here unless another thread has started; then waits for that encode. The bytes, or
  // why they could not be made.
  Result<std::shared_ptr<const PngBytes>> get();
  // Encodes here unless another thread has started; false at once then.
  bool make_unless_started();
  bool is_for(uint64_t other_editor, const PictureArea& other) const;

  const uint64_t editor;
  const PictureArea area;

 private:
  std::mutex mutex_;
  std::condition_variable made_;
  bool started_ = false;
  std::shared_ptr<const std::vector<ScreenPicture>> pictures_;  // until the encode is done
  std::optional<Result<std::shared_ptr<const PngBytes>>> png_;
};

// The area's PNG; a full-width area is encoded from the picture's own rows, without a cut.
Result<PngBytes> encode_area(const ScreenPicture& picture, const PictureArea& area);

// Starts preparing `area` of the editor's picture, unless that very area is prepared already.
// "The screenshot is gone." when the area's shot is not the current one; the area's fit is
// checked when it is encoded, as a copy would.
Result<void> prepare_area(App& app, uint64_t editor, const PictureArea& area);

// Drops what the editor prepared: its selection is no longer one a plain copy would take.
void forget_prepared_area(App& app, uint64_t editor);

// What is prepared for exactly this area of the editor's picture in the current shot, if anything.
std::shared_ptr<PreparedPng> prepared_for(App& app, uint64_t editor, const PictureArea& area);

}  // namespace kelvo
