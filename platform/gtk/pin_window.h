#pragma once
// Pins on GTK: each a borderless window above the others, kept off the task bar, showing its
// picture from one cairo image surface (no web view: a 1920 × 1080 pin costs about 8 MiB).
// A drag moves it, the wheel zooms it, a double click or Escape closes it, and the right
// button opens its menu: Copy, Save…, Close.
#include <memory>
#include <vector>

#include "platform/pins.h"

namespace kelvo::gtk {

class GtkPinBoard : public PinBoard {
 public:
  GtkPinBoard();
  // Closes every pin; on the main thread.
  ~GtkPinBoard() override;
  GtkPinBoard(const GtkPinBoard&) = delete;
  GtkPinBoard& operator=(const GtkPinBoard&) = delete;

  void set_actions(PinActions actions) override;
  Result<void> open(PinPicture picture) override;

  struct Pin;  // one window and its picture
  // A pin's window was destroyed: its picture goes too.
  void forget(Pin* pin);
  const PinActions& actions() const { return actions_; }

 private:
  Result<void> open_on_main(PinPicture picture);

  PinActions actions_;                      // set before the first pin opens
  std::vector<std::unique_ptr<Pin>> pins_;  // main thread only
};

}  // namespace kelvo::gtk
