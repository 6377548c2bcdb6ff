#pragma once
// The GTK/WebKitGTK windows: one WebKitWebContext (persistent data, one web process for all
// views), one window per label, commands and events between the pages and the dispatcher.
// Every WindowShell call may come from any thread and is carried out on the main thread.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/call_sink.h"
#include "platform/gtk/editor_placement.h"
#include "platform/gtk/frozen_picture.h"
#include "platform/gtk/frozen_surfaces.h"
#include "platform/gtk/glib_holders.h"
#include "platform/gtk/page_watchdog.h"
#include "platform/gtk/quiet_timer.h"
#include "platform/gtk/web_memory.h"
#include "platform/gtk/window_specs.h"
#include "platform/services.h"
#include "platform/window_shell.h"

namespace kelvo::gtk {

class GtkWindowShell : public WindowShell {
 public:
  // Call on the main thread after GTK is initialised. Links clicked in pages go to opener.
  GtkWindowShell(GtkApplication* application, Opener& opener);
  ~GtkWindowShell() override;

  // Where page commands go; set before the first window is created.
  void set_call_sink(CallSink sink) { calls_ = std::move(sink); }
  // How large a picture body each command may be handed (app/body_limit.h).
  void set_body_limit(BodyLimit limit) { body_limit_ = std::move(limit); }
  // What happens when the user asks to close a window (the close itself is always refused).
  void set_close_handler(std::function<void(const std::string& label)> handler) { on_close_ = std::move(handler); }
  // What happens when a window's page died with the web process (it is reloaded already).
  void set_page_gone_handler(std::function<void(const std::string& label)> handler) {
    on_page_gone_ = std::move(handler);
  }

  // Where windows cannot place themselves (Wayland): how editor windows cover their monitor.
  // Set at start-up, before the first editor window is shown; none on X11.
  void set_editor_placement(std::unique_ptr<EditorPlacement> placement) { placement_ = std::move(placement); }

  // Creates a hidden window from its description and loads its page.
  Result<void> create_window(const WindowSpec& spec);
  // Makes a window known without creating it: its window, view and page are made the first
  // time something shows, focuses, centres or places it. Until then it exists but is hidden,
  // and hiding it does nothing. For windows users seldom open, which cost web-process memory.
  void defer_window(const WindowSpec& spec);

  int exit_status() const { return exit_status_; }

  std::vector<std::string> labels() override;
  bool exists(const std::string& label) override;
  Result<bool> is_visible(const std::string& label) override;
  Result<bool> is_minimized(const std::string& label) override;
  Result<void> show(const std::string& label) override;
  Result<void> hide(const std::string& label) override;
  Result<void> unminimize(const std::string& label) override;
  Result<void> focus(const std::string& label) override;
  Result<void> center(const std::string& label) override;
  Result<void> set_fullscreen(const std::string& label, bool on) override;
  Result<void> set_bounds(const std::string& label, const Rect& bounds) override;
  Result<void> create_editor_window(std::size_t index) override;
  Result<void> show_frozen(const std::string& label, std::shared_ptr<const ScreenPicture> picture) override;
  Result<void> show_frozen_view(const std::string& label, const PictureView& view) override;
  void prepare_frozen() override;
  void page_painted(const std::string& label) override;
  void editors_unused() override;
  void hold_keyboard(const std::string& label, bool on) override;
  Result<void> emit(const std::string& event, const nlohmann::json& payload) override;
  void quit(int status) override;

 private:
  struct View {
    WindowSpec spec;
    GtkWindow* window = nullptr;
    WebKitWebView* web = nullptr;
    std::unique_ptr<FrozenPicture> frozen;  // editors only
    // App pages: events sent before their page first called, in order (their scripts listen
    // by then).
    bool loaded = false;
    std::vector<std::string> held_scripts;
    // Centring: what the window manager's frame adds to the window's size, once seen mapped,
    // and whether the window is centred again when it maps (its frame was not known).
    int frame_extra_width = 0, frame_extra_height = 0;
    bool centre_on_map = false;
  };

  Result<View*> find(const std::string& label);
  // A deferred window is created first when `create` says so; otherwise the action is skipped.
  Result<void> on_window(const std::string& label, std::function<Result<void>(View&)> action, bool create = true);
  Result<void> create_on_main(const WindowSpec& spec);
  // Lets go of every editor window, view and page while none is shown, keeping each as a
  // deferred window made again for the next shot: an idle program holds no web process.
  void release_editors();
  void release(const std::string& label);
  std::optional<std::string> label_of(WebKitWebView* web);
  // A call came from the window's page (main thread): its scripts run, held events go to it.
  void page_called(const std::string& label);
  uint64_t body_limit(const std::string& command);
  void emit_on_main(const std::string& event, const nlohmann::json& payload);
  static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer self);
  static void on_web_process_terminated(WebKitWebView* web, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  static void on_page_load(WebKitWebView* web, WebKitLoadEvent event, gpointer self);
  static gboolean on_editor_mapped(GtkWidget* widget, GdkEvent*, gpointer self);
  static gboolean on_window_mapped(GtkWidget* widget, GdkEvent*, gpointer self);
  // Moves the window so that it and its frame sit in the middle of its monitor's work area.
  static Result<void> move_to_centre(View& view);
  static void on_editor_activity(GtkWindow* window, GParamSpec*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);

  GtkApplication* application_;
  Opener& opener_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<GdkPixbuf> icon_;  // none when it cannot be decoded
  WebKitWebView* first_view_ = nullptr;
  std::map<std::string, std::unique_ptr<View>> views_;  // main thread only
  std::map<std::string, WindowSpec> deferred_;          // main thread only
  PageWatchdog watchdog_;
  std::unique_ptr<MemoryGiveBack> give_back_;  // declared after the context: destroyed before it
  bool keyboard_held_ = false;  // hold_keyboard's grab; the server drops it when the window hides
  QuietTimer editor_rest_;  // from editors_unused to release_editors; stopped by a shot
  // The editor window last given the keyboard, while it is shown (main thread only).
  std::optional<std::string> editor_focus_;
  CallSink calls_;
  BodyLimit body_limit_;
  std::function<void(const std::string&)> on_close_;
  std::function<void(const std::string&)> on_page_gone_;
  int exit_status_ = 0;
  std::unique_ptr<EditorPlacement> placement_;
  // Declared last: destroyed first, waiting for surfaces still being made.
  FrozenSurfaces frozen_surfaces_{[this](const std::string& label, uint32_t w, uint32_t h) {
    return window_image_surface(label, w, h);
  }};
  Result<void> show_dimmed(const std::string& label, CairoSurfacePtr surface);
  CairoSurfacePtr window_image_surface(const std::string& label, uint32_t width, uint32_t height);
};

}  // namespace kelvo::gtk
