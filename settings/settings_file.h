#pragma once
// The settings record on disk: reading it, the pretty file format, and where the file
// and the save folder are.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "platform/services.h"
#include "settings/settings.h"

namespace kelvo {

// Reads a record (the argument of a settings change): unknown keys skipped, absent fields
// from the defaults, a wrong type refuses the whole record. The error is a short description
// of what was wrong.
Result<Settings> settings_from_json(const nlohmann::json& value);

// "<config>/com.maelwick.kelvo/settings.json", or nothing without a configuration folder.
std::optional<std::string> settings_file_path(KnownFolders& folders);

// The file's text read field by field: a field whose value has the wrong type or range, or
// whose key is given twice, takes its default and every other field is kept, so one bad
// value cannot send the user's other choices away at the next write. Text that is not one
// JSON object (broken, a byte-order mark, something after the object) gives the defaults.
Settings settings_from_file_text(std::string_view text);

// The file's record, else the defaults; never reports anything and never writes.
Settings load_settings(KnownFolders& folders);

// Removes the temporary files that writes killed part-way left beside the settings file:
// only this user's regular files named as write_settings names them. Run once at start-up,
// before anything can write the settings.
void remove_stale_settings_temporaries(KnownFolders& folders);

// The twelve-line file text, without a line break at the end.
std::string render_settings(const Settings& settings);

// Replaces the file with the rendered record through a temporary file in the same folder.
// A symbolic link is followed to the file it names. The error is the system's text.
Result<void> write_settings(KnownFolders& folders, const Settings& settings);

// `folder` as written when not empty, else "<Pictures>/Kelvo"; "unknown path" without one.
Result<std::string> save_folder(KnownFolders& folders, const std::string& folder);

// Why pictures cannot go into `folder` (absolute), without creating anything: the system's
// text for the folder, or for the nearest existing folder above it that would have to hold
// it ("Permission denied", "Not a directory"); empty when a save can go there.
std::string save_folder_problem(const std::string& folder);

}  // namespace kelvo
