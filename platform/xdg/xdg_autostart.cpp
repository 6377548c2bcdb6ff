/*
 * Keeps start with the session as a file: enable writes the entry, disable deletes it and
 * is_enabled reads it back, all at the path entry_path gives, and all fail when there is no
 * configuration folder. Nothing is cached, so an edit made to the file elsewhere shows at the next
 * is_enabled. The program's path goes through two layers of escaping on its way in, the Exec
 * line's quoting and then the entry file's own string escapes.
 */
#include "platform/xdg/xdg_autostart.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/translate.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// One argument of an Exec line: quoted when it holds a reserved character, with the quote, backtick,
// dollar and backslash escaped inside the quotes, and "%" doubled so it is not a field code.
std::string exec_argument(const std::string& arg) {
  // "%" is not in this list: it needs doubling but not quotes, so "50%" becomes 50%% without any.
  static const std::string kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  // An empty argument is quoted as well, since it would otherwise vanish from the line.
  bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string::npos;
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  return quote ? "\"" + out + "\"" : out;
}

// A value of type string in a desktop entry: backslash and control characters escaped.
std::string entry_string(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// Quoting comes first and entry_string last, because a reader undoes them in the opposite order.
// For /opt/a$b the first step gives "/opt/a\$b" with its quotes, the second doubles the backslash:
// "/opt/a\\$b". `args` is not quoted here, so it may hold several arguments.
std::string desktop_exec(const std::string& program, const std::string& args) {
  return entry_string(exec_argument(program) + " " + args);
}

XdgAutostart::XdgAutostart(std::optional<std::string> config_dir, std::string program)
    : config_dir_(std::move(config_dir)), program_(std::move(program)) {}

std::optional<std::string> XdgAutostart::entry_path() const {
  if (!config_dir_) return std::nullopt;
  return (fs::path(*config_dir_) / "autostart" / "com.maelwick.kelvo.desktop").string();
}

Result<void> XdgAutostart::enable() {
  auto path = entry_path();
  if (!path) return fail("unknown path");
  fs::path dir = fs::path(*path).parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec)
    return fail(fill(_("Cannot create {folder}: {reason}"), {{"folder", dir.string()}, {"reason", ec.message()}}));

  std::string text = "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=Kelvo\n"
                     "Comment=Screenshots next to the clock\n"
                     "Exec=" + desktop_exec(program_, "--hidden") + "\n"
                     "Icon=com.maelwick.kelvo\n"
                     "Terminal=false\n"
                     "X-GNOME-Autostart-enabled=true\n";
  // Written beside the entry and renamed over it, so a half-written entry never starts anything.
  std::string temp = *path + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    // Pushes the buffered text out now, so a full disk shows in the check below; the destructor
    // could not report it.
    out.flush();
    if (!out) {
      // Taken before the removal, whose system calls may overwrite errno.
      int err = errno;
      fs::remove(temp, ec);
      return fail(fill(_("Cannot write {path}: {reason}"), {{"path", *path}, {"reason", std::strerror(err)}}));
    }
  }
  fs::rename(temp, *path, ec);
  if (ec) {
    // A separate code, so `ec` still holds the rename's reason for the message.
    std::error_code ignored;
    fs::remove(temp, ignored);
    return fail(fill(_("Cannot write {path}: {reason}"), {{"path", *path}, {"reason", ec.message()}}));
  }
  return {};
}

Result<void> XdgAutostart::disable() {
  auto path = entry_path();
  if (!path) return fail("unknown path");
  std::error_code ec;
  fs::remove(*path, ec);  // a missing entry is already off
  if (ec) return fail(fill(_("Cannot remove {path}: {reason}"), {{"path", *path}, {"reason", ec.message()}}));
  return {};
}

Result<bool> XdgAutostart::is_enabled() {
  auto path = entry_path();
  if (!path) return fail("unknown path");
  std::error_code ec;
  // False with `ec` clear means missing, so off; false with `ec` set means the path could not be
  // examined and goes on to the error below.
  if (!fs::exists(*path, ec) && !ec) return false;
  std::ifstream in(*path, std::ios::binary);
  if (ec || !in)
    return fail(fill(_("Cannot read {path}: {reason}"),
                     {{"path", *path}, {"reason", ec ? ec.message() : std::string(std::strerror(errno))}}));
  // `on` only ever goes from true to false, so either key switches the entry off whatever their
  // order.
  bool in_entry = false, on = true;
  std::string line;
  while (std::getline(in, line)) {
    // Also drops the carriage return of CRLF line ends, which would keep the group header from
    // matching.
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    auto eq = line.find('=');
    if (!in_entry || eq == std::string::npos) continue;
    std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    if (key == "Hidden" && value == "true") on = false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") on = false;
  }
  return on;
}

}  // namespace kelvo
