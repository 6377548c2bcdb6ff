#pragma once
// The fast road for raw bytes between a page and the program: the web-process extension in
// platform/webext asks for a raw-bytes answer ("shot_pixels") with a user message and gets
// the bytes back in a memfd, and sends a raw body ("copy_shot", "save_shot") in a memfd,
// getting the JSON answer back.
#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "app/command.h"

namespace kelvo {

// Hands the extension's requests coming from this view to `calls` (the dispatcher) as calls
// of the window `label`, and sends each answer back. The module is found beside the program
// (build/webext) or under its library folder, which the web context must be given before its
// first view.
void attach_bytes_channel(WebKitWebView* view, const std::string& label,
                          std::function<void(CommandCall, Responder)> calls);

}  // namespace kelvo
