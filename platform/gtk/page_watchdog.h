#pragma once
// Loads a page again when it has not reported (made its first call) within a few seconds of
// its load starting, and says so on standard error. When that did not help, or the pages' web process does not
// answer, WebKit is told to let go of that process and every page loads again in a new one.
// Main thread only.
#include <map>
#include <string>

#include <webkit2/webkit2.h>

#include "platform/page_load_watch.h"

namespace kelvo::gtk {

class PageWatchdog {
 public:
  PageWatchdog();
  ~PageWatchdog();
  PageWatchdog(const PageWatchdog&) = delete;
  PageWatchdog& operator=(const PageWatchdog&) = delete;

  // Watches every load of a view from now on; call just before it first loads uri, the
  // address it is loaded from again.
  void watch(const std::string& label, WebKitWebView* web, const std::string& uri);
  // A call came from the window's page.
  void page_called(const std::string& label);
  // Whether the window's page is loading still: its load started and it has not called since.
  bool loading(const std::string& label) const { return loads_.waiting(label); }
  // The view is about to be destroyed: it is watched no more.
  void forget(const std::string& label);

 private:
  static void on_load_changed(WebKitWebView* web, WebKitLoadEvent event, gpointer self);
  static gboolean on_timer(gpointer self);
  const std::string* label_of(WebKitWebView* web) const;
  void check_overdue();
  void schedule();

  PageLoadWatch loads_;
  struct Watched {
    WebKitWebView* web;  // held by a reference of ours
    std::string uri;
  };
  std::map<std::string, Watched> views_;
  guint timer_ = 0;
};

}  // namespace kelvo::gtk
