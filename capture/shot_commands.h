#pragma once
// What the editor pages ask about the current shot. `window` is the calling window's label.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/command.h"
#include "base/result.h"
#include "app/shared.h"

namespace kelvo {

// Starts a capture 250 ms from now and answers at once.
void take_shot(App& app);

// {"id", "width", "height", "previous"} for the caller's picture, or null without one.
// "previous" is the kept selection only when it is a selection record (capture/selection_record.h).
Result<nlohmann::ordered_json> shot_info(App& app, const std::string& window);

// A copy of the caller's picture as straight RGBA, or "The screenshot is gone.".
Result<RawBytes> shot_pixels(App& app, const std::string& window);

// The caller's page has drawn its picture: place its window over its monitor and show it.
Result<void> overlay_ready(App& app, const std::string& window);

// Ends the shot without output.
void close_overlays(App& app);

// Keeps the caller's selection for the next shot on the same monitor; the command table has
// checked that it is a selection record.
Result<void> remember_selection(App& app, const std::string& window, nlohmann::json selection);

}  // namespace kelvo
