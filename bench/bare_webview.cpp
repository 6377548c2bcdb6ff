// The floor under Kelvo's memory: a bare WebKitGTK program, one hidden window whose view has
// loaded a trivial page, with the same context settings the program starts from. Runs until
// killed. bench/memory_split.py measures it beside Kelvo.
//   bare_webview [--never-accelerate]
#include <cstdio>
#include <cstring>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  bool never = argc > 1 && std::strcmp(argv[1], "--never-accelerate") == 0;
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSettings* settings = webkit_settings_new();
  if (never) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  gtk_widget_realize(window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><p>bare</p>", "about:blank");
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     std::puts("loaded");
                     std::fflush(stdout);
                   }),
                   nullptr);
  gtk_main();
}
