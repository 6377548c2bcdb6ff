#pragma once
// How the script-message road knows a message came from the top frame of a Kelvo page.
// WebKit delivers script messages from every frame of a view and says nothing of the frame,
// and any frame (a sandboxed one with an opaque origin too) sees window.webkit.messageHandlers.
// So each view gets a random key, handed only to the top frame of its kelvo://app pages by a
// user script that keeps it in a closure: window.__kelvoPost(handler, text) posts the key
// followed by the text. Other frames cannot read another origin's closure, so a message
// without the key did not come from the top frame, and is refused.
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::gtk {

// 32 hex digits from the system's random source.
std::string new_top_frame_key();

// The user script for a view's top frame: sets window.__kelvoLabel and window.__kelvoPost.
std::string top_frame_script(const std::string& label, const std::string& key);

// The message text after the key; nothing when the text does not begin with it.
std::optional<std::string_view> text_after_key(const char* text, const std::string& key);

}  // namespace kelvo::gtk
