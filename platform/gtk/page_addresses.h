#pragma once
// What the kelvo://app/ addresses mean: embedded page files and the command channel.
// Plain string work, kept apart from WebKit so it can be tested alone.
#include <optional>
#include <string>

namespace kelvo::gtk {

inline constexpr const char* kAppOrigin = "kelvo://app/";
// Every kelvo://app page, as a user-script address pattern.
inline constexpr const char* kAppPagesPattern = "kelvo://app/*";
inline constexpr const char* kPagesResourceRoot = "/com/maelwick/kelvo/pages/";
inline constexpr const char* kPageCsp =
    "default-src 'self'; style-src 'self'; script-src 'self'; img-src 'self'";

// True for every address inside kelvo://app/ (the only place pages may navigate to).
bool is_app_address(const std::string& uri);

// "kelvo://app/ipc/NAME" -> NAME; nothing for any other address.
std::optional<std::string> ipc_command_name(const std::string& uri);

// The resource path of a page file for an address, or nothing when the address is not a
// file below kelvo://app/ (other host, "..", bad escapes, the ipc/ folder).
std::optional<std::string> page_resource_path(const std::string& uri);

// Content-Type for a served file, by its extension.
std::string content_type_for(const std::string& path);

// Event names are letters, digits and "-", "/", ":", "_".
bool valid_event_name(const std::string& name);

// A JavaScript string literal holding text (safe inside a script of ours).
std::string js_string(const std::string& text);

}  // namespace kelvo::gtk
