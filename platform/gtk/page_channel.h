#pragma once
// The JSON command channel and the event channel of one view, on its own user content
// manager so that every message is known to come from that view's window. Pages take this
// road only when the web-process extension (extension_channel.h) is missing.
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "platform/gtk/call_sink.h"
#include "platform/gtk/glib_holders.h"

namespace kelvo::gtk {

// Script message handlers the bridge posts to.
inline constexpr const char* kCommandHandler = "kelvo";
inline constexpr const char* kEventHandler = "kelvoEmit";

// A content manager that injects the window label, carries commands ({name, args} as JSON
// text, answered through the message's reply) and hands emitted events ({event, payload}).
GObjectPtr<WebKitUserContentManager> make_page_channel(const std::string& label, CallSink calls, EventSink events);

// The key of a view's top frame (top_frame_key.h); nothing for a view without a page channel.
std::optional<std::string> top_frame_key_of(WebKitWebView* view);

}  // namespace kelvo::gtk
