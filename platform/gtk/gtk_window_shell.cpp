#include "platform/gtk/gtk_window_shell.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include <gdk/gdkx.h>

#include "base/body_limit.h"
#include "base/translate.h"
#include "base/step_timing.h"
#include "platform/gtk/extension_channel.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/monitors.h"
#include "platform/gtk/page_addresses.h"
#include "platform/gtk/page_channel.h"
#include "platform/gtk/page_scheme.h"
#include "platform/gtk/program_icon.h"

// The pages bundle, generated from pages/ at build time. It registers itself when its object
// file is linked; naming it here makes sure the linker keeps it.
extern "C" GResource* kelvo_pages_get_resource(void);

namespace kelvo::gtk {
namespace {

// Set on an editor window from its first map until it is unmapped (on_editor_mapped).
constexpr const char* kMappedOnce = "kelvo-mapped-once";

// How long the editors stay unused before they are let go. With their web process and pages
// they are some 70 MB of an idle program; made again, the next shot's page is ready about 80 ms
// later (4K), behind the frozen picture that shows at once. Shots taken in a row keep them.
constexpr guint kEditorRestSeconds = 10;

std::string data_folder(const char* base) { return std::string(base) + "/com.maelwick.kelvo"; }

bool is_web_link(const std::string& uri) {
  return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}

void turn_off_feature(WebKitSettings* settings, const char* identifier) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), identifier) == 0)
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

// A window the user cannot resize: equal minimum and maximum sizes. (GTK's own "not resizable"
// sizes the window to its content, and a web view asks for as much as its page is tall.)
void fix_size(GtkWindow* window, int width, int height) {
  GdkGeometry hints{};
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

guint32 server_time(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) return gdk_x11_get_server_time(gdk_window);
  return GDK_CURRENT_TIME;
}

// A server time stamp lets the window manager raise and focus us even without a user event.
void present(GtkWindow* window) { gtk_window_present_with_time(window, server_time(window)); }

// The web-process extension sits beside the program in a build tree (build/webext) and under
// the library folder once installed; without it pages fall back to the slower scheme road.
std::optional<std::string> web_extensions_folder() {
  std::error_code ec;
  auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  for (auto candidate : {program.parent_path() / "webext", program.parent_path() / KELVO_WEBEXT_FROM_BIN}) {
    if (std::filesystem::is_directory(candidate, ec)) return candidate.lexically_normal().string();
  }
  return std::nullopt;
}

}  // namespace

GtkWindowShell::GtkWindowShell(GtkApplication* application, Opener& opener)
    : application_(application), opener_(opener), editor_rest_(kEditorRestSeconds, [this] { release_editors(); }) {
  std::string data = data_folder(g_get_user_data_dir());
  std::string cache = data_folder(g_get_user_cache_dir());
  GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  context_.reset(new_web_context_with_memory_limits(manager.get()));
  give_back_ = std::make_unique<MemoryGiveBack>(context_.get());
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  if (auto folder = web_extensions_folder())
    webkit_web_context_set_web_extensions_directory(context_.get(), folder->c_str());
  register_page_scheme(
      context_.get(),
      [this](CommandCall call, Responder respond) {
        page_called(call.window);
        if (calls_)
          calls_(std::move(call), std::move(respond));
        else
          respond(CommandError{_("Kelvo is still starting.")});
      },
      [this](WebKitWebView* web) { return label_of(web); },
      [this](const std::string& command) { return body_limit(command); });
  (void)kelvo_pages_get_resource();
  icon_.reset(program_icon());
}

GtkWindowShell::~GtkWindowShell() = default;

Result<GtkWindowShell::View*> GtkWindowShell::find(const std::string& label) {
  auto it = views_.find(label);
  if (it == views_.end()) return fail("There is no window " + label + ".");
  return it->second.get();
}

Result<void> GtkWindowShell::on_window(const std::string& label, std::function<Result<void>(View&)> action,
                                       bool create) {
  return run_on_main([&]() -> Result<void> {
    if (auto spec = deferred_.find(label); spec != deferred_.end()) {
      if (!create) return {};
      WindowSpec wanted = spec->second;
      deferred_.erase(spec);
      if (auto made = create_on_main(wanted); !made) return made;
    }
    auto view = find(label);
    if (!view) return fail(view.error());
    return action(**view);
  });
}

uint64_t GtkWindowShell::body_limit(const std::string& command) {
  return body_limit_ ? body_limit_(command) : kelvo::body_limit(command, nullptr);
}

std::optional<std::string> GtkWindowShell::label_of(WebKitWebView* web) {
  for (auto& [label, view] : views_)
    if (view->web == web) return label;
  return std::nullopt;
}

Result<void> GtkWindowShell::create_window(const WindowSpec& spec) {
  return run_on_main([&] { return create_on_main(spec); });
}

void GtkWindowShell::defer_window(const WindowSpec& spec) {
  run_on_main([&] {
    if (!views_.contains(spec.label)) deferred_[spec.label] = spec;
  });
}

Result<void> GtkWindowShell::create_on_main(const WindowSpec& spec) {
  if (views_.contains(spec.label)) return {};

  auto view = std::make_unique<View>();
  view->spec = spec;
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  view->window = window;
  gtk_window_set_title(window, spec.title.c_str());
  if (icon_) gtk_window_set_icon(window, icon_.get());
  gtk_window_set_decorated(window, spec.decorated);
  gtk_window_set_keep_above(window, spec.keep_above);
  gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, spec.skip_taskbar);
  if (!spec.editor) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    g_signal_connect(window, "map-event", G_CALLBACK(on_window_mapped), this);
  }
  if (spec.editor) {
    // Editors appear one per monitor, and a window manager may give the keyboard to whichever
    // maps last: they ask not to be focused on map, and each map hands the keyboard back to
    // the editor that was given it.
    gtk_window_set_focus_on_map(window, FALSE);
    g_signal_connect(window, "map-event", G_CALLBACK(on_editor_mapped), this);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(on_editor_activity), this);
    g_signal_connect(window, "unmap", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                       g_object_set_data(G_OBJECT(w), kMappedOnce, nullptr);
                     }),
                     nullptr);
    if (step_timing_on())
      g_signal_connect(window, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer) {
                         step_timing(("editor: key " + std::string(gdk_keyval_name(key->keyval) ?: "?")).c_str());
                         return FALSE;
                       }),
                       nullptr);
  }
  gtk_window_set_default_size(window, spec.width, spec.height);
  if (!spec.minimize_maximize)
    g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                       gdk_window_set_functions(gtk_widget_get_window(w),
                                                GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
                     }),
                     nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // KELVO_DEVTOOLS=1 turns on the inspector and page console output, for development.
  bool devtools = g_getenv("KELVO_DEVTOOLS") != nullptr;
  webkit_settings_set_enable_developer_extras(settings, devtools);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, devtools);
  if (spec.editor) {
    turn_off_feature(settings, "HiddenPageDOMTimerThrottling");
    // The editor redraws a monitor-sized canvas on every pointer move; on WebKitGTK 2.50 the
    // CPU canvas does that about five times faster than the GL one (bench/editor_redraw_webkit.py).
    webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
  }

  auto to_dispatcher = [this](CommandCall call, Responder respond) {
    page_called(call.window);
    if (calls_) calls_(std::move(call), std::move(respond));
    else
      respond(CommandError{_("Kelvo is still starting.")});
  };
  auto to_views = [this](const std::string& event, const nlohmann::json& payload) { emit_on_main(event, payload); };
  auto channel = make_page_channel(spec.label, to_dispatcher, to_views);
  // Every view after the first is related to it: they share one web process.
  GtkWidget* web = first_view_
      ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_, "settings", settings,
                                "user-content-manager", channel.get(), nullptr))
      : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "settings", settings,
                                "user-content-manager", channel.get(), nullptr));
  g_object_unref(settings);
  view->web = WEBKIT_WEB_VIEW(web);
  if (!first_view_) first_view_ = view->web;

  GdkRGBA background{0x17 / 255.0, 0x17 / 255.0, 0x17 / 255.0, 1.0};
  webkit_web_view_set_background_color(view->web, &background);
  if (spec.editor)
    view->frozen = std::make_unique<FrozenPicture>(window, view->web, [this, label = spec.label] {
      if (on_close_) on_close_(label);
    });
  if (spec.min_size) gtk_widget_set_size_request(web, spec.min_size->first, spec.min_size->second);
  if (!spec.resizable) fix_size(window, spec.width, spec.height);
  attach_extension_channel(view->web, spec.label, to_dispatcher, to_views,
                           [this](const std::string& command) { return body_limit(command); });
  g_signal_connect(web, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(web, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                       WebKitHitTestResult*, gpointer) { return TRUE; }),
                   nullptr);
  g_signal_connect(web, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  if (!spec.editor)
    // The app window's title names the view it shows ("Kelvo", "Kelvo Options"): the page says which.
    g_signal_connect(web, "notify::title", G_CALLBACK(+[](WebKitWebView* web, GParamSpec*, gpointer window) {
                       const char* title = webkit_web_view_get_title(web);
                       if (title && *title) gtk_window_set_title(GTK_WINDOW(window), title);
                     }),
                     window);
  // An app page may be created just before an event for it ("view"): it is held until the
  // page's scripts call (page_called), by then listening. Editors have their own road (their
  // page asks for the shot).
  if (spec.editor) view->loaded = true;
  g_signal_connect(web, "load-changed", G_CALLBACK(on_page_load), this);
  g_signal_connect(web, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
                     g_warning("Cannot load %s: %s", uri, error ? error->message : "");
                     return FALSE;
                   }),
                   nullptr);
  gtk_container_add(GTK_CONTAINER(window), web);
  gtk_widget_show(web);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  gtk_application_add_window(application_, window);

  std::string uri = std::string(kAppOrigin) + spec.page;
  watchdog_.watch(spec.label, view->web, uri);
  webkit_web_view_load_uri(view->web, uri.c_str());
  views_[spec.label] = std::move(view);
  return {};
}

void GtkWindowShell::release_editors() {
  std::vector<std::string> editors;
  for (auto& [label, view] : views_) {
    if (!view->spec.editor) continue;
    if (gtk_widget_get_visible(GTK_WIDGET(view->window))) return;  // a shot is open: its end comes back
    if (watchdog_.loading(label)) {  // the watchdog sees it loaded first
      editor_rest_.restart();
      return;
    }
    editors.push_back(label);
  }
  if (editors.empty()) return;
  for (auto& label : editors) release(label);
  step_timing("editors: released");
  // The views still made (an app window's) keep the web process; the next editor joins it.
  first_view_ = views_.empty() ? nullptr : views_.begin()->second->web;
  give_back_->soon();
}

void GtkWindowShell::release(const std::string& label) {
  auto it = views_.find(label);
  if (it == views_.end()) return;
  View& view = *it->second;
  watchdog_.forget(label);
  frozen_surfaces_.forget(label);
  if (placement_) placement_->forget(view.window);
  if (editor_focus_ == label) editor_focus_.reset();
  view.frozen.reset();
  gtk_widget_destroy(GTK_WIDGET(view.window));
  deferred_[label] = view.spec;
  views_.erase(it);
}

void GtkWindowShell::on_page_load(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkWindowShell*>(data);
  if (event != WEBKIT_LOAD_FINISHED) return;
  self->give_back_->soon();  // what loading took (scripts and their compilation) is garbage now
}

void GtkWindowShell::page_called(const std::string& label) {
  watchdog_.page_called(label);
  auto it = views_.find(label);
  if (it == views_.end() || it->second->loaded) return;
  View& view = *it->second;
  view.loaded = true;
  for (auto& script : std::exchange(view.held_scripts, {}))
    webkit_web_view_evaluate_javascript(view.web, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean GtkWindowShell::on_editor_mapped(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkWindowShell*>(data);
  // On Wayland GDK reports a map each time a shown window is presented: answering those with
  // a present would go on for ever (two editors hand the keyboard to and fro). Only the first
  // map since the window was last unmapped counts.
  if (g_object_get_data(G_OBJECT(widget), kMappedOnce)) return FALSE;
  g_object_set_data(G_OBJECT(widget), kMappedOnce, GINT_TO_POINTER(1));
  step_timing("editor: mapped");
  if (!self->editor_focus_) return FALSE;
  auto view = self->find(*self->editor_focus_);
  if (!view || !gtk_widget_get_visible(GTK_WIDGET((*view)->window))) return FALSE;
  if (self->placement_) self->placement_->give_keyboard((*view)->window);
  else present((*view)->window);
  return FALSE;
}

// An editor lost the keyboard. Another of ours may have taken it (a click on the next
// monitor's editor); if the keyboard went to another program while the shot is open, the
// editor last given it takes it back, or Escape and typing would go to the window behind.
void GtkWindowShell::on_editor_activity(GtkWindow* window, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkWindowShell*>(data);
  if (gtk_window_is_active(window)) {  // the user moved to this editor: it keeps the keyboard now
    for (auto& [label, view] : self->views_)
      if (view->window == window && gtk_widget_get_visible(GTK_WIDGET(window))) self->editor_focus_ = label;
    return;
  }
  // Focus moves between two windows as two changes: the new one is active only a moment later.
  g_idle_add_full(G_PRIORITY_LOW, +[](gpointer data) -> gboolean {
    auto* self = static_cast<GtkWindowShell*>(data);
    if (!self->editor_focus_) return G_SOURCE_REMOVE;
    for (auto& [label, view] : self->views_)
      if (gtk_window_is_active(view->window)) return G_SOURCE_REMOVE;
    auto view = self->find(*self->editor_focus_);
    if (!view || !gtk_widget_get_visible(GTK_WIDGET((*view)->window))) return G_SOURCE_REMOVE;
    step_timing("editor: keyboard taken back");
    if (self->placement_) self->placement_->give_keyboard((*view)->window);
    else present((*view)->window);
    return G_SOURCE_REMOVE;
  }, self, nullptr);
}

// The pages' web process died (every view shares it, so each view hears of it): the page
// is loaded again in a new process, and the program is told which window lost its page.
void GtkWindowShell::on_web_process_terminated(WebKitWebView* web, WebKitWebProcessTerminationReason reason,
                                               gpointer data) {
  auto* self = static_cast<GtkWindowShell*>(data);
  g_warning("The pages' web process ended (reason %d).", int(reason));
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // our own shutdown
  auto label = self->label_of(web);
  webkit_web_view_reload(web);
  if (label && self->on_page_gone_) self->on_page_gone_(*label);
}

gboolean GtkWindowShell::on_delete(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkWindowShell*>(data);
  for (auto& [label, view] : self->views_)
    if (GTK_WIDGET(view->window) == widget) {
      std::string copy = label;
      if (self->on_close_) self->on_close_(copy);
      else gtk_widget_hide(widget);
    }
  return TRUE;  // windows are never destroyed by the user
}

gboolean GtkWindowShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<GtkWindowShell*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_address(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Pages never leave kelvo://app; a link the user follows opens in the browser instead.
  webkit_policy_decision_ignore(decision);
  if (is_web_link(uri) && webkit_navigation_action_is_user_gesture(action)) (void)self->opener_.open_uri(uri);
  return TRUE;
}

std::vector<std::string> GtkWindowShell::labels() {
  return run_on_main([this] {
    std::vector<std::string> out;
    for (auto& [label, view] : views_) out.push_back(label);
    return out;  // deferred windows are not made yet
  });
}

bool GtkWindowShell::exists(const std::string& label) {
  return run_on_main([&] { return views_.contains(label) || deferred_.contains(label); });
}

Result<bool> GtkWindowShell::is_visible(const std::string& label) {
  return run_on_main([&]() -> Result<bool> {
    if (deferred_.contains(label)) return false;
    auto view = find(label);
    if (!view) return fail(view.error());
    return bool(gtk_widget_get_visible(GTK_WIDGET((*view)->window)));
  });
}

Result<bool> GtkWindowShell::is_minimized(const std::string& label) {
  return run_on_main([&]() -> Result<bool> {
    if (deferred_.contains(label)) return false;
    auto view = find(label);
    if (!view) return fail(view.error());
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET((*view)->window));
    return w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_ICONIFIED);
  });
}

Result<void> GtkWindowShell::show(const std::string& label) {
  return on_window(label, [](View& v) -> Result<void> {
    gtk_widget_show(GTK_WIDGET(v.window));
    return {};
  });
}

Result<void> GtkWindowShell::hide(const std::string& label) {
  return on_window(label, [this](View& v) -> Result<void> {
    if (editor_focus_ == v.spec.label) editor_focus_.reset();
    if (v.spec.editor && placement_) placement_->hiding(v.window);
    gtk_widget_hide(GTK_WIDGET(v.window));
    if (v.frozen) v.frozen->drop();
    if (v.spec.editor) {  // the shot ended
      frozen_surfaces_.forget(v.spec.label);  // one made ready for a shot that failed
      give_back_->soon();
    }
    return {};
  }, false);
}

Result<void> GtkWindowShell::unminimize(const std::string& label) {
  return on_window(label, [](View& v) -> Result<void> {
    gtk_window_deiconify(v.window);
    return {};
  }, false);
}

Result<void> GtkWindowShell::focus(const std::string& label) {
  return on_window(label, [this](View& v) -> Result<void> {
    // A window just shown may not be the window manager's yet, and activation requests for it
    // are then dropped: an editor is presented again once it maps (on_editor_mapped).
    if (v.spec.editor) editor_focus_ = v.spec.label;
    if (v.spec.editor && placement_) placement_->give_keyboard(v.window);
    else present(v.window);
    gtk_widget_grab_focus(GTK_WIDGET(v.web));
    return {};
  });
}

// On X11 an active grab outranks the passive grabs other programs hold on key combinations
// (Wayland has no such grabs: the desktop keeps the shortcuts). Letting go only while the
// window still shows: a hidden window lost the grab already, and a grab taken since (an
// editor's) is not ours to end.
void GtkWindowShell::hold_keyboard(const std::string& label, bool on) {
  (void)on_window(label, [this, on](View& v) -> Result<void> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(v.window));
    if (!GDK_IS_X11_DISPLAY(display)) return {};
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(v.window));
    bool shown = window && gtk_widget_get_mapped(GTK_WIDGET(v.window));
    if (!on) {
      if (keyboard_held_ && shown) gdk_seat_ungrab(seat);
      keyboard_held_ = false;
      return {};
    }
    keyboard_held_ = shown && gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_KEYBOARD, TRUE, nullptr, nullptr,
                                            nullptr, nullptr) == GDK_GRAB_SUCCESS;
    return {};
  }, false);
}

Result<void> GtkWindowShell::center(const std::string& label) {
  return on_window(label, [](View& v) -> Result<void> {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(v.window));
    // Until the window manager has framed the window its frame is only a guess (the last one
    // seen, else none): the window is centred again once it maps.
    v.centre_on_map = !gdk_window || !gdk_window_is_viewable(gdk_window);
    return move_to_centre(v);
  });
}

Result<void> GtkWindowShell::move_to_centre(View& v) {
  auto area = monitor_of_window(v.window);
  if (!area) return fail(area.error());
  int width = 0, height = 0;
  gtk_window_get_size(v.window, &width, &height);
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(v.window));
  if (gdk_window && gdk_window_is_viewable(gdk_window)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk_window, &frame);
    v.frame_extra_width = std::max(0, frame.width - width);
    v.frame_extra_height = std::max(0, frame.height - height);
  }
  width += v.frame_extra_width;
  height += v.frame_extra_height;
  const GdkRectangle& work = area->workarea;
  gtk_window_move(v.window, work.x + (work.width - width) / 2, work.y + (work.height - height) / 2);
  return {};
}

gboolean GtkWindowShell::on_window_mapped(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkWindowShell*>(data);
  for (auto& [label, view] : self->views_)
    if (GTK_WIDGET(view->window) == widget && std::exchange(view->centre_on_map, false))
      (void)move_to_centre(*view);
  return FALSE;
}

Result<void> GtkWindowShell::set_fullscreen(const std::string& label, bool on) {
  return on_window(label, [this, on](View& v) -> Result<void> {
    if (v.spec.editor && placement_) {
      placement_->set_fullscreen(v.window, on);
      return {};
    }
    if (on) gtk_window_fullscreen(v.window);
    else gtk_window_unfullscreen(v.window);
    return {};
  });
}

Result<void> GtkWindowShell::set_bounds(const std::string& label, const Rect& bounds) {
  return on_window(label, [this, &bounds](View& v) -> Result<void> {
    auto logical = to_logical(bounds);
    if (!v.spec.resizable) fix_size(v.window, logical.width, logical.height);
    if (v.spec.editor && placement_) return placement_->place(v.window, bounds);
    gtk_window_move(v.window, logical.x, logical.y);
    gtk_window_resize(v.window, logical.width, logical.height);
    return {};
  });
}

Result<void> GtkWindowShell::create_editor_window(std::size_t index) {
  return create_window(editor_window_spec(index));
}

Result<void> GtkWindowShell::show_frozen(const std::string& label, std::shared_ptr<const ScreenPicture> picture) {
  // On the calling thread: the main thread stays free.
  return show_dimmed(label, dimmed_surface(*picture, frozen_surfaces_.take(label, picture->width, picture->height)));
}

Result<void> GtkWindowShell::show_frozen_view(const std::string& label, const PictureView& view) {
  return show_dimmed(label, dimmed_surface(view, frozen_surfaces_.take(label, view.width, view.height)));
}

Result<void> GtkWindowShell::show_dimmed(const std::string& label, CairoSurfacePtr surface) {
  if (!surface) return fail("The picture is too large to paint.");
  return on_window(label, [&](View& v) -> Result<void> {
    if (!v.frozen) return fail("Window " + label + " is no editor.");
    v.frozen->show(std::move(surface));
    return {};
  });
}

void GtkWindowShell::editors_unused() {
  post_to_main([this] { editor_rest_.restart(); });
}

void GtkWindowShell::prepare_frozen() {
  post_to_main([this] { editor_rest_.stop(); });  // a shot begins: its editors are wanted
  frozen_surfaces_.prepare();
}

// An image surface in the memory the window's drawing keeps for pictures (on X11 cairo's pool
// shared with the X server, kept between shots: touched already, and drawn without another
// copy). Made on the main thread; null where the window has none, or when the main thread does
// not answer soon (a fresh surface then does).
CairoSurfacePtr GtkWindowShell::window_image_surface(const std::string& label, uint32_t width, uint32_t height) {
  struct Answer {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false, abandoned = false;
    CairoSurfacePtr surface;
  };
  auto answer = std::make_shared<Answer>();
  post_to_main([this, label, width, height, answer] {
    CairoSurfacePtr made;
    GdkWindow* window = nullptr;
    if (auto view = find(label)) window = gtk_widget_get_window(GTK_WIDGET((*view)->window));
    // An editor not shown yet has no window of its own; on X11 the pool is the display's, which
    // the root window's drawing shares.
    GdkDisplay* display = gdk_display_get_default();
    if (!window && display && GDK_IS_X11_DISPLAY(display)) window = gdk_get_default_root_window();
    if (window)
      made.reset(gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_RGB24, int(width), int(height), 1));
    std::lock_guard lock(answer->mutex);
    if (answer->abandoned) return;  // freed here, with `made`
    answer->surface = std::move(made);
    answer->answered = true;
    answer->done.notify_all();
  });
  std::unique_lock lock(answer->mutex);
  if (!answer->done.wait_for(lock, std::chrono::milliseconds(300), [&] { return answer->answered; })) {
    answer->abandoned = true;
    return nullptr;
  }
  return std::move(answer->surface);
}

void GtkWindowShell::page_painted(const std::string& label) {
  post_to_main([this, label] {
    auto view = find(label);
    if (view && (*view)->frozen) (*view)->frozen->page_painted();
  });
}

void GtkWindowShell::emit_on_main(const std::string& event, const nlohmann::json& payload) {
  std::string script = "window.__kelvoDispatch && window.__kelvoDispatch(" + js_string(event) + ", " +
                       payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");";
  for (auto& [label, view] : views_) {
    if (!view->loaded) view->held_scripts.push_back(script);
    else
      webkit_web_view_evaluate_javascript(view->web, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

Result<void> GtkWindowShell::emit(const std::string& event, const nlohmann::json& payload) {
  if (!valid_event_name(event)) return fail("Invalid event name " + event + ".");
  post_to_main([this, event, payload] { emit_on_main(event, payload); });
  return {};
}

void GtkWindowShell::quit(int status) {
  post_to_main([this, status] {
    exit_status_ = status;
    g_application_quit(G_APPLICATION(application_));
  });
}

}  // namespace kelvo::gtk
