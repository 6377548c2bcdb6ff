#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/cli_request.h"
#include "base/unique_fd.h"
#include "app/shared.h"

namespace kelvo {

// How a full-screen save was asked for. The default is the shortcut's save.
struct FullSaveRequest {
  MonitorPick monitor;                // which monitor, or all of them as one picture
  // The new file to write (absolute; .jpg or .jpeg gives JPEG, anything else PNG); an
  // existing file is never replaced. None: a free name in the save folder, with notifications.
  std::optional<std::string> path;
  // Instead of a file: the PNG goes to this descriptor (a client's standard output), written
  // once the screen is captured and encoded and `busy` is free again, then closed. The
  // outcome's text is then empty.
  std::shared_ptr<UniqueFd> stream;
  uint64_t countdown_ms = 0;          // the user's delay, counted down on screen
  // Told once how it ended: the path written, or the reason.
  std::function<void(Result<std::string>)> done;
};

// Saves the screen straight into a file as PNG or JPEG, on its own thread, and returns at
// once. While another capture or save holds `busy` a request with `done` is told why not; a
// press (no `done`) cancels a countdown, or is saved right after a running full-screen save
// (one press waits; the next is told), or gets a notice saying what Kelvo is busy with. Into
// the save folder it tells the user "Saved: {path}", or what failed: "Could not take the
// screenshot. {why}" or, once the picture is taken, "Could not save the screenshot: {why}";
// to a given path or a stream it tells only `done`.
void start_full_save(App& app, FullSaveRequest request = {});

// Every monitor's picture placed on one canvas as large as the desktop; what no monitor
// covers is opaque black.
ScreenPicture whole_desktop(const std::vector<ScreenPicture>& pictures);

}  // namespace kelvo
