/*
 * Moves the settings record between memory and its JSON file. Both readers start from the defaults
 * and pass each key to read_field; they differ in what a bad value does, refusing the whole record
 * in settings_from_json and leaving just that field at its default in settings_from_file_text.
 * Writing renders the text by hand, puts it in a temporary file beside the real one, then renames
 * it into place. The clean-up of left-over temporaries relies on the same link following and the
 * same name pattern as the writer, so those must change together.
 */
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

#include "base/json_shape.h"
#include "base/strict_json.h"

namespace kelvo {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

Result<void> read_bool(const json& v, const char* key, bool& out) {
  if (!v.is_boolean()) return fail(std::string("`") + key + "`: " + wrong_shape("a boolean", v));
  out = v.get<bool>();
  return {};
}

Result<void> read_text(const json& v, const char* key, std::string& out) {
  if (!v.is_string()) return fail(std::string("`") + key + "`: " + wrong_shape("a string", v));
  out = v.get<std::string>();
  return {};
}

Result<void> read_byte(const json& v, const char* key, uint8_t& out) {
  std::string problem = std::string("`") + key + "`: expected an integer from 0 to 255, found ";
  if (!v.is_number_integer()) return fail(problem + json_kind(v));
  // Integers held as unsigned are compared as uint64_t, the others as int64_t so that negative
  // ones are seen: 90 passes, 300 and -1 are refused. The narrowing cast below relies on this
  // check.
  bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= 255 : (v.get<int64_t>() >= 0 && v.get<int64_t>() <= 255);
  if (!fits) return fail(problem + v.dump());
  out = static_cast<uint8_t>(v.get<int64_t>());
  return {};
}

// The one place that knows each field's key and reader. A reader changes its field only
// when the value is good.
Result<void> read_field(const std::string& key, const json& v, Settings& s) {
  // These keys must match the ones render_settings writes; a key missing here is skipped as
  // unknown, and its field would return to the default at the next load.
  if (key == "notifications") return read_bool(v, "notifications", s.notifications);
  if (key == "keepSelection") return read_bool(v, "keepSelection", s.keepSelection);
  if (key == "captureCursor") return read_bool(v, "captureCursor", s.captureCursor);
  if (key == "folder") return read_text(v, "folder", s.folder);
  if (key == "shotEnabled") return read_bool(v, "shotEnabled", s.shotEnabled);
  if (key == "shotKey") return read_text(v, "shotKey", s.shotKey);
  if (key == "fullEnabled") return read_bool(v, "fullEnabled", s.fullEnabled);
  if (key == "fullKey") return read_text(v, "fullKey", s.fullKey);
  if (key == "format") return read_text(v, "format", s.format);
  if (key == "quality") return read_byte(v, "quality", s.quality);
  return {};  // unknown keys are skipped whatever they hold
}

// JSON string escaping of only the quote, the backslash and control characters; every
// other byte, UTF-8 included, is written as it is.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  // Unsigned, because with a signed char the bytes of UTF-8 text from 0x80 up would be negative
  // and fall under the 0x20 test below.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char hex[] = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string system_text(int err) { return std::strerror(err); }

// The file that a write should replace: the path itself, or what its symbolic links name.
fs::path replace_target(fs::path path) {
  // The limit ends a circle of links. A link whose target does not exist yet resolves to that
  // target, so a write creates the file there and the link stays.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    fs::path next = fs::read_symlink(path, ec);
    if (ec) return path;
    // A relative link counts from the folder that holds the link, not from the working directory.
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

// Writes go through "." + the file's name + "." + six letters or digits (mkostemp's) beside it.
std::string temporary_pattern(const fs::path& target) {
  // In the target's own folder, because a rename cannot cross file systems. For settings.json the
  // pattern is .settings.json.XXXXXX.
  return (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
}

// Must accept what temporary_pattern leads to. For settings.json the prefix has 15 characters, so
// only names of exactly 21 can match, such as .settings.json.a1B2c3.
bool is_temporary_name(const std::string& name, const std::string& file_name) {
  std::string prefix = "." + file_name + ".";
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + prefix.size(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

Result<void> write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take fewer bytes than offered, so each round goes on from `done`; one
    // interrupted by a signal before writing anything is repeated.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(system_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Result<Settings> settings_from_json(const json& value) {
  if (!value.is_object()) return fail(wrong_shape("struct Settings", value));
  Settings s;
  for (auto it = value.begin(); it != value.end(); ++it) {
    // The first bad value ends the reading, and the fields already read are dropped with `s`.
    if (auto r = read_field(it.key(), it.value(), s); !r) return fail(r.error());
  }
  return s;
}

std::optional<std::string> settings_file_path(KnownFolders& folders) {
  auto config = folders.config_dir();
  if (!config) return std::nullopt;
  return (fs::path(*config) / "com.maelwick.kelvo" / "settings.json").string();
}

Settings settings_from_file_text(std::string_view text) {
  std::set<std::string> repeated;
  auto value = parse_strict_json(text, repeated);
  Settings s;
  if (!value || !value->is_object()) return s;
  for (auto it = value->begin(); it != value->end(); ++it) {
    // The error is dropped on purpose: a failed read leaves the field at its default. With
    // "quality": 300 the quality stays 90, while a good "folder" beside it is kept.
    if (!repeated.contains(it.key())) (void)read_field(it.key(), it.value(), s);
  }
  return s;
}

Settings load_settings(KnownFolders& folders) {
  auto path = settings_file_path(folders);
  if (!path) return Settings{};
  std::ifstream in(*path, std::ios::binary);
  if (!in) return Settings{};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Settings{};
  return settings_from_file_text(text);
}

void remove_stale_settings_temporaries(KnownFolders& folders) {
  auto path = settings_file_path(folders);
  if (!path) return;
  // Temporaries lie beside the file the links lead to, which may be another folder than the
  // link's.
  fs::path target = replace_target(*path);
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& found = it->path();
    if (!is_temporary_name(found.filename().string(), target.filename().string())) continue;
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a matching name is not a regular file
    // here and is left alone.
    if (::lstat(found.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
    ::unlink(found.c_str());
  }
}

// The commas are written by hand, so a field added at the end must also give the line before it a
// comma.
std::string render_settings(const Settings& s) {
  auto flag = [](bool b) { return b ? "true" : "false"; };
  std::string out = "{\n";
  out += std::string("  \"notifications\": ") + flag(s.notifications) + ",\n";
  out += std::string("  \"keepSelection\": ") + flag(s.keepSelection) + ",\n";
  out += std::string("  \"captureCursor\": ") + flag(s.captureCursor) + ",\n";
  out += "  \"folder\": " + quoted(s.folder) + ",\n";
  out += std::string("  \"shotEnabled\": ") + flag(s.shotEnabled) + ",\n";
  out += "  \"shotKey\": " + quoted(s.shotKey) + ",\n";
  out += std::string("  \"fullEnabled\": ") + flag(s.fullEnabled) + ",\n";
  out += "  \"fullKey\": " + quoted(s.fullKey) + ",\n";
  out += "  \"format\": " + quoted(s.format) + ",\n";
  // to_string widens the byte to an integer, so 90 is written as digits and not as the character
  // with that code.
  out += "  \"quality\": " + std::to_string(s.quality) + "\n";
  out += "}";
  return out;
}

Result<void> write_settings(KnownFolders& folders, const Settings& settings) {
  auto path = settings_file_path(folders);
  // Without a configuration folder nothing is written and this still counts as success, so the
  // settings last only as long as the program runs.
  if (!path) return {};
  std::error_code ignored;
  // The result can be ignored: if the folder is still missing, creating the temporary file below
  // fails and gives the reason.
  fs::create_directories(fs::path(*path).parent_path(), ignored);

  fs::path target = replace_target(*path);
  // For a new file only; an existing one passes its permission bits on to its replacement.
  mode_t mode = 0644;
  // A file the user made read-only stays unwritable: a rename would otherwise replace it.
  int existing = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (existing >= 0) {
    struct stat st {};
    if (::fstat(existing, &st) == 0) mode = st.st_mode & 07777;
    ::close(existing);
  } else if (errno != ENOENT) {
    return fail(system_text(errno));
  }

  std::string temp = temporary_pattern(target);
  // mkostemp overwrites the X's in `temp`, which from here on names the real file.
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(system_text(errno));
  // `err` arrives by value, so the close and unlink in here cannot change the reason that is
  // reported.
  auto give_up = [&](int err) -> Result<void> {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(system_text(err));
  };
  // mkostemp creates the file readable and writable by its owner alone, so the wanted mode has to
  // be set explicitly.
  if (::fchmod(fd, mode) != 0) return give_up(errno);
  if (auto w = write_all(fd, render_settings(settings)); !w) {
    ::close(fd);
    ::unlink(temp.c_str());
    return w;
  }
  // Flushed before the rename, so a crash leaves the old file or the new one, whole. A rename
  // that is lost instead only keeps the old file, so the folder itself is not flushed.
  if (::fsync(fd) != 0) return give_up(errno);
  // give_up is not used from here on, as it would close the descriptor a second time.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail(system_text(err));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail(system_text(err));
  }
  return {};
}

// Only chooses the path; whether the folder exists or can be written is for save_folder_problem to
// tell.
Result<std::string> save_folder(KnownFolders& folders, const std::string& folder) {
  if (!folder.empty()) return folder;
  auto pictures = folders.pictures_dir();
  if (!pictures) return fail("unknown path");
  return (fs::path(*pictures) / "Kelvo").string();
}

std::string save_folder_problem(const std::string& folder) {
  fs::path at(folder);
  std::error_code ec;
  // Up to the first entry that is there: the folder itself, or what it would be made in.
  while (!fs::exists(at, ec) && at.has_relative_path() && at != at.parent_path()) at = at.parent_path();
  // With /home/u/notes.txt/shots, where notes.txt is a file, the climb stops at notes.txt and this
  // answers "Not a directory". With a missing /home/u/Pictures/Kelvo it stops at Pictures, which
  // is then tested for access.
  if (!fs::is_directory(at, ec)) return std::strerror(ENOTDIR);
  // Making an entry in a folder takes both write and search permission on it.
  if (::access(at.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

}  // namespace kelvo
