#pragma once
// The settings record on disk: strict reading, the pretty file format, and where the file
// and the save folder are.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/result.h"
#include "platform/services.h"
#include "settings/settings.h"

namespace kelvo {

// Reads a record: unknown keys skipped, absent fields from the defaults, a wrong type
// refuses the whole record. The error is a short description of what was wrong.
Result<Settings> settings_from_json(const nlohmann::json& value);

// The same reading over file bytes: no byte-order mark, no key given twice, only JSON
// white space after the object.
Result<Settings> settings_from_text(std::string_view text);

// "<config>/com.maelwick.kelvo/settings.json", or nothing without a configuration folder.
std::optional<std::string> settings_file_path(KnownFolders& folders);

// The file's record, else the defaults; never reports anything.
Settings load_settings(KnownFolders& folders);

// The twelve-line file text, without a line break at the end.
std::string render_settings(const Settings& settings);

// Replaces the file with the rendered record through a temporary file in the same folder.
// A symbolic link is followed to the file it names. The error is the system's text.
Result<void> write_settings(KnownFolders& folders, const Settings& settings);

// `folder` as written when not empty, else "<Pictures>/Kelvo"; "unknown path" without one.
Result<std::string> save_folder(KnownFolders& folders, const std::string& folder);

}  // namespace kelvo
