#pragma once
#include <string>

#include "app/shared.h"

namespace kelvo {

// The one way the program shows a desktop notification, titled "Kelvo". Shown when
// `always` is set or the user keeps notifications on; failures are dropped.
void notify_user(App& app, const std::string& text, bool always);

}  // namespace kelvo
