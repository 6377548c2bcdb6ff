#pragma once
#include <string>

#include "base/result.h"
#include "app/shared.h"

namespace kelvo {

// The save folder, created with every missing parent. Errors: the save-folder text
// ("unknown path") or "Cannot create {path}: {system text}".
Result<std::string> ensure_save_folder(App& app);

// The first of "folder/name.ext", "folder/name (2).ext", "folder/name (3).ext", ... that
// names no entry of any kind (a dangling symbolic link counts as taken). Creates nothing.
std::string free_file_name(const std::string& folder, const std::string& name, const std::string& ext);

}  // namespace kelvo
