#pragma once
#include "app/shared.h"

namespace kelvo {

// A copy of the live settings; the defaults when the settings lock is poisoned.
inline Settings current_settings(Shared& shared) {
  return shared.settings.with_locked([](Settings& s) { return s; }).value_or(Settings{});
}

}  // namespace kelvo
