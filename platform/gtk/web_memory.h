#pragma once
// How the pages' processes hold memory. WebKit's own pressure handling is given limits fitting
// a small program (its default is the machine's memory), and what a shot leaves behind (its pictures in the
// script engine, free pages kept by malloc here and in the web process) is given back a few
// seconds after it ended. The MIT-SHM capture segment is kept: it is the next shot's speed.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/quiet_timer.h"

namespace kelvo::gtk {

// A web context whose web processes, and the network processes made from now on, release
// their caches once they grow past limits fitting a small program.
WebKitWebContext* new_web_context_with_memory_limits(WebKitWebsiteDataManager* manager);

// Gives memory back a while after the last call to soon(); every call starts the wait again,
// so a run of shots is never slowed. Main thread only.
class MemoryGiveBack {
 public:
  explicit MemoryGiveBack(WebKitWebContext* context);

  void soon() { timer_.restart(); }

 private:
  void give_back();

  WebKitWebContext* context_;
  QuietTimer timer_;
};

}  // namespace kelvo::gtk
