#pragma once
// The fast road for raw-bytes answers ("shot_pixels"): the web-process extension in
// platform/webext asks with a user message and gets the bytes back in a memfd.
#include <string>

#include <webkit2/webkit2.h>

#include "app/shared.h"

namespace kelvo {

// Points WebKit at our web-process extension; call before the first view is created.
void enable_bytes_extension(WebKitWebContext* context);

// Answers the extension's requests coming from this view, as calls of the window `label`.
void attach_bytes_channel(App& app, WebKitWebView* view, const std::string& label);

}  // namespace kelvo
