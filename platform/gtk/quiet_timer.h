#pragma once
// Runs an action once a spell of quiet has lasted: each restart() begins the spell anew, and
// stop() ends it without the action. Main thread only.
#include <functional>

#include <glib.h>

namespace kelvo::gtk {

class QuietTimer {
 public:
  QuietTimer(guint seconds, std::function<void()> action) : seconds_(seconds), action_(std::move(action)) {}
  ~QuietTimer() { stop(); }
  QuietTimer(const QuietTimer&) = delete;
  QuietTimer& operator=(const QuietTimer&) = delete;

  void restart() {
    stop();
    source_ = g_timeout_add_seconds(seconds_, fire, this);
  }
  void stop() {
    if (source_) g_source_remove(source_);
    source_ = 0;
  }

 private:
  static gboolean fire(gpointer data) {
    auto* self = static_cast<QuietTimer*>(data);
    self->source_ = 0;
    self->action_();
    return G_SOURCE_REMOVE;
  }

  guint seconds_;
  std::function<void()> action_;
  guint source_ = 0;
};

}  // namespace kelvo::gtk
