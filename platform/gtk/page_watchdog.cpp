#include "platform/gtk/page_watchdog.h"

#include <cstdio>

namespace kelvo::gtk {
namespace {

// A page of the program's own loads in well under a second; a busy machine may take a few.
constexpr uint64_t kFirstPatienceMs = 8000;
constexpr uint64_t kLongestPatienceMs = 64000;

uint64_t now_ms() { return uint64_t(g_get_monotonic_time() / 1000); }

}  // namespace

PageWatchdog::PageWatchdog() : loads_(kFirstPatienceMs, kLongestPatienceMs) {}

PageWatchdog::~PageWatchdog() {
  if (timer_) g_source_remove(timer_);
  for (auto& [label, view] : views_) {
    g_signal_handlers_disconnect_by_data(view.web, this);
    g_object_unref(view.web);
  }
}

void PageWatchdog::watch(const std::string& label, WebKitWebView* web, const std::string& uri) {
  if (views_.contains(label)) return;
  views_[label] = Watched{WEBKIT_WEB_VIEW(g_object_ref(web)), uri};
  g_signal_connect(web, "load-changed", G_CALLBACK(on_load_changed), this);
  // Counted from here: a load that never even starts is overdue too.
  loads_.load_started(label, now_ms());
  schedule();
}

const std::string* PageWatchdog::label_of(WebKitWebView* web) const {
  for (auto& [label, view] : views_)
    if (view.web == web) return &label;
  return nullptr;
}

void PageWatchdog::on_load_changed(WebKitWebView* web, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<PageWatchdog*>(data);
  const std::string* label = self->label_of(web);
  if (!label) return;
  if (event != WEBKIT_LOAD_STARTED) return;
  self->loads_.load_started(*label, now_ms());
  self->schedule();
}

void PageWatchdog::forget(const std::string& label) {
  auto it = views_.find(label);
  if (it == views_.end()) return;
  g_signal_handlers_disconnect_by_data(it->second.web, this);
  g_object_unref(it->second.web);
  views_.erase(it);
  loads_.forget(label);
  schedule();
}

void PageWatchdog::page_called(const std::string& label) {
  loads_.reported(label);
  schedule();
}

gboolean PageWatchdog::on_timer(gpointer data) {
  auto* self = static_cast<PageWatchdog*>(data);
  self->timer_ = 0;
  self->check_overdue();
  self->schedule();
  return G_SOURCE_REMOVE;
}

void PageWatchdog::check_overdue() {
  auto due = loads_.take_overdue(now_ms());
  if (due.empty()) return;
  // Every view shares one web process. When it does not answer, or a reload did not help, a
  // reload would only queue behind it: it is ended, and every page loads in a new one.
  WebKitWebView* restart = nullptr;
  for (auto& page : due) {
    WebKitWebView* web = views_.at(page.label).web;
    bool new_process = page.attempt > 1 || !webkit_web_view_get_is_web_process_responsive(web);
    std::fprintf(stderr, "kelvo: the page of window %s has not loaded after %llu s; loading it again%s\n",
                 page.label.c_str(), static_cast<unsigned long long>(page.waited_ms / 1000),
                 new_process ? " in a new web process" : "");
    if (new_process) restart = web;
  }
  // Loaded from its address rather than reloaded: a page whose first load never started has
  // nothing to reload.
  if (restart) {
    webkit_web_view_terminate_web_process(restart);
    // Every page's time starts again now: one that was about to run out must not end the new
    // process before it had its chance.
    uint64_t now = now_ms();
    for (auto& [label, view] : views_) {
      loads_.load_started(label, now);
      webkit_web_view_load_uri(view.web, view.uri.c_str());
    }
  } else {
    for (auto& page : due) {
      const Watched& view = views_.at(page.label);
      webkit_web_view_load_uri(view.web, view.uri.c_str());
    }
  }
}

void PageWatchdog::schedule() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
  auto deadline = loads_.next_deadline();
  if (!deadline) return;
  uint64_t now = now_ms();
  guint wait = *deadline > now ? guint(*deadline - now) : 0;
  timer_ = g_timeout_add(wait, on_timer, this);
}

}  // namespace kelvo::gtk
