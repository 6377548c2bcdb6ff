#pragma once
#include <string>

#include "app/shared.h"

namespace kelvo {

// The one way the program shows a desktop notification. Shown when `always` is set or the
// user keeps notifications on; failures are dropped. Titled "Kelvo" unless a title says
// what happened.
void notify_user(App& app, const std::string& text, bool always);

// After a copy: "Screenshot copied".
void notify_copied(App& app);
// After a save: "Screenshot saved", the file's name (the folder is one action away).
void notify_saved(App& app, const std::string& path);

}  // namespace kelvo
