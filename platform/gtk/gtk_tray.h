#pragma once
#include <memory>

#include "base/result.h"
#include "platform/tray.h"

namespace kelvo {

// The tray for this desktop: a StatusNotifierItem where a host watches for one, an
// XEmbed icon (GtkStatusIcon) where only such a tray exists, and a note on standard error
// when there is neither. Fails with "missing icon" when the build has no icon.
// Main thread only.
Result<std::unique_ptr<Tray>> create_gtk_tray(TraySpec spec);

}  // namespace kelvo
