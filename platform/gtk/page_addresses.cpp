/*
 * Turns app addresses into command names or resource paths, and prepares file types, event names
 * and script text for pages. Both address lookups go through path_after_origin(), which strips the
 * query and fragment and decodes escapes once, so their checks see the decoded path. An address
 * that fails a check gives nothing.
 */
#include "platform/gtk/page_addresses.h"

#include <algorithm>
#include <string_view>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "platform/gtk/glib_holders.h"

namespace kelvo::gtk {
namespace {

std::string without_query(std::string_view rest) {
  auto end = rest.find_first_of("?#");
  return std::string(rest.substr(0, end));
}

std::optional<std::string> path_after_origin(const std::string& uri) {
  if (!is_app_address(uri)) return std::nullopt;
  // Cut before decoding, so an escaped "?" (%3F) stays part of the path instead of starting a
  // query.
  std::string raw = without_query(std::string_view(uri).substr(std::string_view(kAppOrigin).size()));
  GCharPtr decoded(g_uri_unescape_string(raw.c_str(), "/"));  // refuses escaped slashes and NULs
  if (!decoded) return std::nullopt;
  return std::string(decoded.get());
}

}  // namespace

bool is_app_address(const std::string& uri) { return uri.starts_with(kAppOrigin); }

std::optional<std::string> ipc_command_name(const std::string& uri) {
  auto path = path_after_origin(uri);
  if (!path || !path->starts_with("ipc/")) return std::nullopt;
  std::string name = path->substr(4);
  // One segment only: ipc/save?x=1 gives "save", while ipc/ and ipc/a/b give nothing.
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  return name;
}

std::optional<std::string> page_resource_path(const std::string& uri) {
  auto path = path_after_origin(uri);
  if (!path || path->empty() || path->starts_with("ipc/")) return std::nullopt;
  std::string_view rest = *path;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    // As the path is decoded by now, "%2e%2e" is refused here just like "..". Empty segments cover
    // a leading or doubled slash.
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
    if (rest.empty()) return std::nullopt;  // a folder, not a file
  }
  return std::string(kPagesResourceRoot) + *path;
}

std::string content_type_for(const std::string& path) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"}, {".svg", "image/svg+xml"}, {".png", "image/png"},
      {".jpg", "image/jpeg"}, {".woff2", "font/woff2"}, {".txt", "text/plain; charset=utf-8"},
  };
  // The match is case-sensitive: "a.PNG" gets the fallback type.
  for (auto& [ext, type] : types)
    if (path.ends_with(ext)) return std::string(type);
  return "application/octet-stream";
}

bool valid_event_name(const std::string& name) {
  // Only ASCII letters and digits pass, whatever the locale; bytes of other UTF-8 characters are
  // refused.
  return !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
    return g_ascii_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

// The result includes its surrounding quotes. Invalid UTF-8 becomes U+FFFD instead of making
// dump() throw.
std::string js_string(const std::string& text) {
  // JSON text is a JavaScript literal, except that U+2028/2029 must not end the line in old
  // engines and "</" must not close a script element; escape all three.
  std::string out = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string safe;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Both separators are three bytes in UTF-8: i += 2 and the loop's own step pass them. Near the
    // end compare() sees fewer bytes and does not match.
    if (out.compare(i, 3, "\xE2\x80\xA8") == 0) { safe += "\\u2028"; i += 2; }
    else if (out.compare(i, 3, "\xE2\x80\xA9") == 0) { safe += "\\u2029"; i += 2; }
    else if (out[i] == '<') safe += "\\u003c";
    else safe += out[i];
  }
  return safe;
}

}  // namespace kelvo::gtk
