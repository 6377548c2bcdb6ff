#pragma once
// The two ways pages change what the program keeps: the whole settings record, and start
// with the session.
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "app/shared.h"

namespace kelvo {

// format becomes "png" unless it is exactly "jpg"; quality is kept within 10..100.
Settings normalised_settings(Settings settings);

// Validates and applies a new record: shortcuts re-registered, the record made live, then
// written to the file. A refused change leaves everything as it was. Answers the new report.
Result<nlohmann::ordered_json> save_settings(App& app, Settings incoming);

// Switches the start-with-session entry on or off; the service's text on failure.
Result<void> set_autostart(App& app, bool on);

}  // namespace kelvo
