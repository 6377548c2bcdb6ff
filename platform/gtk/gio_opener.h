#pragma once
// Opens addresses and folders with the user's default programs.
#include "platform/services.h"

namespace kelvo::gtk {

class GioOpener : public Opener {
 public:
  Result<void> open_uri(const std::string& uri) override;
  Result<void> open_folder(const std::string& path) override;
};

}  // namespace kelvo::gtk
