#pragma once
// How the script-message and scheme roads know a call came from the top frame of a Kelvo page.
// WebKit delivers script messages from every frame of a view, and kelvo://app requests from
// every frame too, and says nothing of the frame; any frame (a sandboxed one with an opaque
// origin too) sees window.webkit.messageHandlers. So each view gets a random key, handed only
// to the top frame of its kelvo://app pages by a user script that keeps it in closures:
// window.__kelvoPost(handler, text) posts the key followed by the text, and
// window.__kelvoFetch(url, init) fetches with the key in a header. Other frames cannot read
// another origin's closure, so a call without the key did not come from the top frame, and
// is refused.
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::gtk {

inline constexpr const char* kTopFrameKeyHeader = "x-kelvo-key";
// The answer to a call from anywhere else, on every road.
inline constexpr const char* kNotFromTopFrame = "Only the top frame of a Kelvo page may call Kelvo.";

// 32 hex digits from the system's random source.
std::string new_top_frame_key();

// The user script for a view's top frame: sets window.__kelvoLabel, window.__kelvoPost and
// window.__kelvoFetch.
std::string top_frame_script(const std::string& label, const std::string& key);

// The message text after the key; nothing when the text does not begin with it.
std::optional<std::string_view> text_after_key(const char* text, const std::string& key);

}  // namespace kelvo::gtk
