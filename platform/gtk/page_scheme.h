#pragma once
// kelvo://app/: the embedded pages (with the pages' Content-Security-Policy and an explicit
// Content-Type), and POST kelvo://app/ipc/NAME for commands with raw bodies or raw answers.
#include <functional>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "platform/gtk/call_sink.h"

namespace kelvo::gtk {

// The label of a view's window; nothing for a view that is not ours.
using LabelOf = std::function<std::optional<std::string>(WebKitWebView*)>;

// Commands are taken only from kelvo://app pages (their Origin header says so), and a body
// longer than `body_limit` says for its command is refused before it is read to the end.
void register_page_scheme(WebKitWebContext* context, CallSink calls, LabelOf label_of, BodyLimit body_limit);

}  // namespace kelvo::gtk
