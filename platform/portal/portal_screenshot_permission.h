#pragma once
// GNOME's question whether Kelvo may take screenshots. The answer lives in the desktop's
// permission store (table "screenshot", entry "screenshot", by application id); asking is a
// screenshot request like any other, taken while Kelvo's window has focus, whose picture is
// thrown away.
#include <chrono>
#include <string>
#include <vector>

#include "platform/services.h"

namespace kelvo {

class PortalScreenshotPermission : public ScreenshotPermission {
 public:
  // `app_ids`: the ids the desktop may know Kelvo by (an unpackaged program's is often "").
  // `answer_limit`: how long the user may take to answer. `bus_address`: empty for the
  // session bus, else another bus (tests).
  explicit PortalScreenshotPermission(std::vector<std::string> app_ids,
                                      std::chrono::milliseconds answer_limit = std::chrono::minutes(2),
                                      std::string bus_address = {});

  Result<State> state() override;
  Result<bool> ask() override;

 private:
  std::vector<std::string> app_ids_;
  std::chrono::milliseconds answer_limit_;
  std::string bus_address_;
};

}  // namespace kelvo
