/*
 * Finds the state folder from the environment and creates it on request, one level at a time, from
 * the outermost folder down.
 */
#include "base/state_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kelvo {

std::string state_folder_path() {
  // A relative value is passed over like an unset one.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
    return std::string(state) + "/com.maelwick.kelvo";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::string(home) + "/.local/state/com.maelwick.kelvo";
  return "";
}

bool make_private_folders(const char* folder) {
  char part[4096];
  std::size_t size = std::strlen(folder);
  if (size == 0 || size >= sizeof part) return false;
  std::memcpy(part, folder, size + 1);
  // Starting at 1 skips the leading '/', and going up to `size` lets the final '\0' end the last
  // folder: "/a/b" makes "/a", then "/a/b".
  for (std::size_t i = 1; i <= size; ++i) {
    if (part[i] != '/' && part[i] != '\0') continue;
    char kept = part[i];
    part[i] = '\0';
    if (::mkdir(part, 0700) != 0 && errno != EEXIST) return false;
    part[i] = kept;
  }
  struct stat st {};
  // EEXIST is also what mkdir gives for a plain file, so the end result is checked.
  return ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode);
}

Result<std::string> ensure_state_folder() {
  std::string folder = state_folder_path();
  if (folder.empty()) return fail("There is no home folder to keep Kelvo's state in (HOME is not set).");
  if (!make_private_folders(folder.c_str()))
    return fail("Cannot create " + folder + ": " + std::strerror(errno));
  return folder;
}

}  // namespace kelvo
