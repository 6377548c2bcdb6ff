#pragma once
// The countdown before a delayed capture: a small window in the bottom-right corner of the
// monitor under the pointer, and a grab of the Escape key on the X server while it shows.
#include <gtk/gtk.h>
#include <xcb/xcb.h>

#include <functional>
#include <mutex>
#include <vector>

#include "platform/services.h"

namespace kelvo::gtk {

class GtkCountdown : public CountdownDisplay {
 public:
  GtkCountdown() = default;
  ~GtkCountdown() override;
  GtkCountdown(const GtkCountdown&) = delete;
  GtkCountdown& operator=(const GtkCountdown&) = delete;

  void show(uint32_t seconds, std::function<void()> on_escape) override;
  // Unmaps the window and waits until the X server has done so, then a moment for what lay
  // below to be drawn again, so that a capture right after never sees it.
  void hide() override;

 private:
  void create_window();
  void place_window();
  void grab_escape();
  void release_escape();
  static gboolean on_x_event(gint fd, GIOCondition, gpointer data);

  GtkWidget* window_ = nullptr;
  GtkWidget* label_ = nullptr;
  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
  unsigned watch_ = 0;
  std::vector<xcb_keycode_t> grabbed_;
  std::mutex mutex_;  // guards on_escape_
  std::function<void()> on_escape_;
};

}  // namespace kelvo::gtk
