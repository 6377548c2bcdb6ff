// The program's spine on GTK: single instance, services, the setup steps, the event loop.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtk/gtk.h>

#include "app/crash_log.h"
#include "app/dispatcher.h"
#include "app/startup.h"
#include "app/tray_menu.h"
#include "app/window_commands.h"
#include "capture/shot.h"
#include "hotkeys/apply_hotkeys.h"
#include "hotkeys/on_hotkey.h"
#include "platform/gtk/dbus_notifier.h"
#include "platform/gtk/gio_opener.h"
#include "platform/gtk/gtk_clipboard.h"
#include "platform/gtk/glib_holders.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_tray.h"
#include "platform/gtk/gtk_window_shell.h"
#include "platform/gtk/local_instance.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/xdg_known_folders.h"
#include "platform/system_threads.h"
#include "platform/x11/x11_hotkeys.h"
#include "platform/x11/x11_screen_capture.h"
#include "platform/xdg/current_desktop.h"
#include "platform/xdg/xdg_autostart.h"
#include "settings/settings_file.h"

namespace kelvo {
namespace {

constexpr const char* kAppId = "com.maelwick.kelvo";

// The running program's absolute path, for the start-with-session entry.
std::string program_path(const std::string& argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.string();
  return std::filesystem::absolute(argv0, ec).string();
}

[[noreturn]] void could_not_start(const std::string& error) {
  std::string text = "Kelvo could not start: " + error;
  std::fprintf(stderr, "%s\n", text.c_str());
  record_failure(text);
  std::exit(1);
}

// Writes a call and its answer to standard error (answers shortened), then answers.
Responder traced(const CommandCall& call, Responder respond) {
  std::fprintf(stderr, "kelvo: %s from %s\n", call.name.c_str(), call.window.c_str());
  return [name = call.name, respond = std::move(respond)](CommandReply reply) {
    std::string text;
    if (auto* json = std::get_if<nlohmann::ordered_json>(&reply)) text = json->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    else if (auto* error = std::get_if<CommandError>(&reply)) text = "error: " + error->text;
    else text = std::to_string(std::get<RawBytes>(reply).data().size()) + " bytes";
    if (text.size() > 2000) text = text.substr(0, 2000) + "...";
    std::fprintf(stderr, "kelvo: %s -> %s\n", name.c_str(), text.c_str());
    respond(std::move(reply));
  };
}

// Everything the running program owns; lives until run() returns.
struct Program {
  std::vector<std::string> args;
  GtkApplication* application = nullptr;
  std::unique_ptr<gtk::LocalInstance> local_instance;

  gtk::GioOpener opener;
  std::unique_ptr<GtkImageClipboard> clipboard;
  std::unique_ptr<gtk::GtkDialogs> dialogs;
  std::unique_ptr<gtk::DbusNotifier> notifier;
  std::unique_ptr<gtk::GtkWindowShell> windows;
  gtk::XdgKnownFolders folders;
  gtk::SystemClock clock;
  SystemThreads threads;
  std::unique_ptr<XdgAutostart> autostart;
  std::unique_ptr<X11HotkeyService> hotkeys;
  X11ScreenCapture screens;
  std::unique_ptr<App> app;
  std::unique_ptr<Tray> tray;
  bool activated = false;

  Services services() {
    Services s;
    s.windows = windows.get();
    s.notifier = notifier.get();
    s.opener = &opener;
    s.dialogs = dialogs.get();
    s.clipboard = clipboard.get();
    s.autostart = autostart.get();
    s.hotkeys = hotkeys.get();
    s.screens = &screens;
    s.folders = &folders;
    s.clock = &clock;
    s.threads = &threads;
    return s;
  }

  // The icon next to the clock and its menu, held for the rest of the process.
  Result<void> build_tray(App& a) {
    TrayActions actions{
        [&a](uint64_t delay_ms) { start_capture(a, delay_ms); },
        [&a](const std::string& view) { show_app_window(a, view); },
        [&a] { show_about(a); },
        [this] { (void)opener.open_uri(link_address("help")); },
        [this](int status) { windows->quit(status); },
    };
    auto made = create_gtk_tray(TraySpec{
        "Kelvo",
        tray_menu(),
        [actions](const std::string& id) { on_tray_menu(actions, id); },
        [actions](const TrayIconEvent& event) { on_tray_icon(actions, event); },
    });
    if (!made) return fail(made.error());
    tray = std::move(*made);
    return {};
  }

  // The setup steps, once, on the main thread, before any event is delivered.
  Result<void> setup() {
    gtk::mark_main_thread();
    dialogs = std::make_unique<gtk::GtkDialogs>();
    clipboard = std::make_unique<GtkImageClipboard>();
    notifier = std::make_unique<gtk::DbusNotifier>();
    windows = std::make_unique<gtk::GtkWindowShell>(application, opener);
    // WebKit's script engine installs fatal-signal handlers of its own the first time it runs
    // in this process, which would otherwise be whenever a page first hands over a script
    // value (in the first shot, as a rule). It is started now, at a known moment, and the
    // crash handler is put back in front of its handlers (it calls them first).
    g_object_unref(jsc_context_new());
    reassert_crash_handlers();

    // S1, S2: start with the session ("--hidden"), and the global-shortcut service (its own
    // connection and thread; presses are routed to on_hotkey once the state exists).
    autostart = std::make_unique<XdgAutostart>(folders.config_dir(), program_path(args.at(0)));
    auto service = X11HotkeyService::connect();
    if (!service) return fail(service.error());
    hotkeys = std::move(*service);

    // S3, S4: the settings (the defaults when the file cannot be used) and the shared state.
    Settings start = load_settings(folders);
    app = std::make_unique<App>(start, services());
    App& a = *app;
    a.desktop = desktop_family(g_getenv("XDG_CURRENT_DESKTOP"));
    // Presses reach on_hotkey from here on; S5 registers the shortcuts. Which of them worked
    // is kept in the shared state; nothing to do with it here.
    route_hotkeys(a);
    (void)apply_hotkeys(a, start);
    // KELVO_TRACE=1 lists every page call on standard error, for development and test logs.
    bool trace = g_getenv("KELVO_TRACE") != nullptr;
    windows->set_call_sink([&a, trace](CommandCall call, Responder respond) {
      if (trace) respond = traced(call, std::move(respond));
      dispatch(a, std::move(call), std::move(respond));
    });
    windows->set_close_handler([&a](const std::string& label) { on_close_request(a, label); });
    windows->set_page_gone_handler([&a](const std::string& label) { on_editor_page_gone(a, label); });

    // S6, S7: the app windows, hidden, and the editor windows on a thread of their own.
    if (auto made = windows->create_window(gtk::main_window_spec()); !made) return made;
    if (auto made = windows->create_window(gtk::about_window_spec()); !made) return made;
    prepare_editor_windows(a);
    // S8: the tray icon and its menu.
    if (auto tray = build_tray(a); !tray) return tray;
    // S9: the app window, unless started with "--hidden".
    if (!started_hidden(args)) show_app_window(a, "home");
    return {};
  }
};

void on_startup(GApplication* application, gpointer data) {
  auto* program = static_cast<Program*>(data);
  // Nothing keeps a tray program's loop alive but this hold: its windows may all be hidden.
  g_application_hold(application);
  if (auto ok = program->setup(); !ok) could_not_start(ok.error());
  if (program->local_instance) {
    App& a = *program->app;
    if (auto ok = program->local_instance->listen([&a] { show_app_window(a, "home"); }); !ok)
      could_not_start(ok.error());
  }
}

void on_activate(GApplication*, gpointer data) {
  auto* program = static_cast<Program*>(data);
  // The first activation is this process's own start; later ones are second starts.
  if (!program->activated) {
    program->activated = true;
    return;
  }
  show_app_window(*program->app, "home");
}

}  // namespace

int run(int argc, char** argv) {
  install_crash_hooks();
  // The name GTK gives untitled windows (the folder picker) and shows wherever it names the
  // program; unset, it would be the executable's lower-case name.
  g_set_application_name("Kelvo");
  // Screenshots are allocated and freed tens of megabytes at a time on several threads.
  // glibc's adaptive threshold soon serves such blocks from thread arenas that never shrink
  // (the program grew by a picture every shot or two); a fixed threshold keeps each picture
  // in its own mapping, returned to the system when freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // WebKit's DMA-BUF renderer leaves views blank where the X server has no usable GPU buffers
  // (virtual displays, some proprietary drivers); shared-memory rendering works everywhere.
  // A user who sets the variable keeps their choice.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  Program program;
  program.args.assign(argv, argv + argc);

  // With a session bus the application's own name on the bus makes us unique; without one a
  // lock file and a socket do. A second start is handed to the first process either way.
  GError* raw = nullptr;
  gtk::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  gtk::GErrorPtr bus_error(raw);
  if (!bus) {
    auto folder = gtk::LocalInstance::runtime_folder();
    if (!folder) could_not_start(folder.error());
    auto claim = gtk::LocalInstance::claim(*folder);
    if (!claim) could_not_start(claim.error());
    if (!*claim) return 0;  // handed to the running process
    program.local_instance = std::move(*claim);
  }

  program.application =
      gtk_application_new(kAppId, bus ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE);
  g_signal_connect(program.application, "startup", G_CALLBACK(on_startup), &program);
  g_signal_connect(program.application, "activate", G_CALLBACK(on_activate), &program);
  // Our own arguments ("--hidden") are read above; GApplication only gets the program name.
  char* app_argv[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(program.application), 1, app_argv);
  if (program.windows) status = program.windows->exit_status();
  return status;
}

}  // namespace kelvo
