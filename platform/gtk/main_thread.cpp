#include "platform/gtk/main_thread.h"

#include <atomic>
#include <thread>

#include <glib.h>

namespace kelvo::gtk {
namespace {

std::atomic<std::thread::id> main_id{};

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_main_thread() { main_id = std::this_thread::get_id(); }

bool on_main_thread() { return main_id.load() == std::this_thread::get_id(); }

// Not g_main_context_invoke(): called on another thread while no thread owns the main
// context, it takes the context and runs the work right there, on the calling thread.
// g_application_run() holds the context while it runs, but not before it starts nor after it
// returns, and a loop turned by hand (as in tests) lets go between iterations. An idle source
// only ever runs on the thread that runs the main loop.
void post_to_main(std::function<void()> work) {
  if (on_main_thread()) {
    work();
    return;
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_once, new std::function<void()>(std::move(work)), destroy);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace kelvo::gtk
