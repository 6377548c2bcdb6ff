/*
 * Settles where a file is saved: one function makes sure the configured folder exists, the other
 * finds an unused name in a folder by probing the disk.
 */
#include "app/file_locations.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "base/translate.h"
#include "settings/current_settings.h"
#include "settings/settings_file.h"

namespace kelvo {
namespace {

bool taken(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, where stat would follow it and report a dangling link as
  // missing.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

Result<std::string> ensure_save_folder(App& app) {
  auto folder = save_folder(*app.services.folders, current_settings(app.shared).folder);
  if (!folder) return folder;
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  // create_directories reports success for a file of that name; the folder must be one.
  if (!ec && !std::filesystem::is_directory(*folder, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) return fail(fill(_("Cannot create {folder}: {reason}"), {{"folder", *folder}, {"reason", ec.message()}}));
  return folder;
}

std::string free_file_name(const std::string& folder, const std::string& name, const std::string& ext) {
  std::filesystem::path dir(folder);
  std::string path = (dir / (name + "." + ext)).string();
  // With "a.png" and "a (2).png" present, the loop tries both and stops at "a (3).png".
  for (uint64_t n = 2; taken(path); ++n) path = (dir / (name + " (" + std::to_string(n) + ")." + ext)).string();
  return path;
}

}  // namespace kelvo
