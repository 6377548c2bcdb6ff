#pragma once
// File dialogs (GtkFileChooserNative) shown on the main thread; the calling worker waits for the
// answer. Anything but accept (Escape, the close button, Cancel) counts as cancelled.
#include "platform/services.h"

namespace kelvo::gtk {

class GtkDialogs : public Dialogs {
 public:
  Result<std::optional<std::string>> pick_folder(const std::string& start) override;
  Result<std::optional<std::string>> save_file(const std::string& filter_label, const std::string& extension,
                                               const std::string& folder, const std::string& suggested_name) override;
};

}  // namespace kelvo::gtk
