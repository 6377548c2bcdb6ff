#pragma once
// The pages' road to the program through the web-process extension in platform/webext, all in
// user messages carrying plain strings (the program runs no JavaScript engine of its own):
// commands and their JSON answers, events, raw-bytes answers ("shot_pixels") handed back in a
// memfd, and raw bodies ("copy_shot", "save_shot") handed over in one.
#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "base/command.h"
#include "platform/gtk/call_sink.h"

namespace kelvo {

// Hands the extension's requests coming from this view to `calls` (the dispatcher) as calls
// of the window `label`, and sends each answer back. The module is found beside the program
// (build/webext) or under its library folder, which the web context must be given before its
// first view. A picture body longer than `body_limit` says for its command is refused unread.
void attach_extension_channel(WebKitWebView* view, const std::string& label, gtk::CallSink calls,
                              gtk::EventSink events, gtk::BodyLimit body_limit);

}  // namespace kelvo
