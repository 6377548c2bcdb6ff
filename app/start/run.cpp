// The program's spine on GTK: single instance, services, the setup steps, the event loop.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include <gtk/gtk.h>

#include "app/app_end.h"
#include "app/body_limit.h"
#include "app/cli_requests.h"
#include "base/hand_over.h"
#include "base/language.h"
#include "app/command_line.h"
#include "base/crash_log.h"
#include "app/dispatcher.h"
#include "app/start/backends.h"
#include "app/start/display_loss.h"
#include "app/start/run.h"
#include "app/startup.h"
#include "base/translate.h"
#include "app/tray_menu.h"
#include "app/window_commands.h"
#include "capture/shot.h"
#include "hotkeys/apply_hotkeys.h"
#include "hotkeys/on_hotkey.h"
#include "output/last_area.h"
#include "output/pin_shot.h"
#include "platform/gtk/command_line_bus.h"
#include "platform/gtk/command_line_client.h"
#include "platform/gtk/countdown_window.h"
#include "platform/gtk/dbus_notifier.h"
#include "platform/gtk/gio_opener.h"
#include "platform/gtk/gtk_clipboard.h"
#include "platform/gtk/glib_holders.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_tray.h"
#include "platform/gtk/gtk_window_shell.h"
#include "platform/gtk/local_instance.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/pin_window.h"
#include "platform/gtk/xdg_known_folders.h"
#include "platform/system_threads.h"
#include "platform/xdg/current_desktop.h"
#include "platform/xdg/xdg_autostart.h"
#include "settings/current_settings.h"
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
  std::string text = fill(_("Kelvo could not start: {reason}"), {{"reason", error}});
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

// Everything the running program owns; lives until run() returns. Ends with shut_down(): the
// services are declared first and so are destroyed last, after everything that reaches them.
struct Program {
  std::vector<std::string> args;
  bool gl_turned_off = false;  // GDK_GL set by us, for GTK's start-up only
  GtkApplication* application = nullptr;
  std::unique_ptr<gtk::LocalInstance> local_instance;
  std::unique_ptr<gtk::CommandLineService> command_line;

  gtk::GioOpener opener;
  std::unique_ptr<GtkImageClipboard> clipboard;
  std::unique_ptr<gtk::GtkDialogs> dialogs;
  std::unique_ptr<gtk::DbusNotifier> notifier;
  std::unique_ptr<gtk::GtkWindowShell> windows;
  gtk::XdgKnownFolders folders;
  gtk::SystemClock clock;
  SystemThreads threads;
  std::unique_ptr<XdgAutostart> autostart;
  Backends backends;  // shortcuts, capture, display and window list of this session's kind
  std::unique_ptr<gtk::GtkCountdown> countdown;
  std::unique_ptr<gtk::GtkPinBoard> pins;
  std::unique_ptr<App> app;
  std::unique_ptr<Tray> tray;
  bool activated = false;

  ~Program() { (void)shut_down(); }

  // Stops every thread that reaches the App or a service (stop_app_work), then destroys what
  // reaches the App: the command line's and the tray's handlers, then the App itself; the
  // services go last, with the Program. False when work still runs: the App is then kept.
  bool shut_down() {
    if (!app) return true;
    if (!stop_app_work(*app, std::chrono::seconds(1))) {
      (void)app.release();  // deliberately kept for the work that still holds it
      return false;
    }
    command_line.reset();
    local_instance.reset();
    tray.reset();
    app.reset();
    return true;
  }

  Services services() {
    Services s;
    s.windows = windows.get();
    s.notifier = notifier.get();
    s.opener = &opener;
    s.dialogs = dialogs.get();
    s.clipboard = clipboard.get();
    s.autostart = autostart.get();
    s.hotkeys = backends.hotkeys.get();
    s.screens = backends.screens.get();
    s.folders = &folders;
    s.clock = &clock;
    s.threads = &threads;
    s.window_list = backends.window_list.get();
    s.display = backends.display.get();
    s.countdown = countdown.get();
    s.pins = pins.get();
    s.screenshot_permission = backends.screenshot_permission.get();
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
        [&a](uint64_t countdown_ms) { start_capture(a, CaptureRequest{.countdown_ms = countdown_ms}); },
        [&a] { start_last_area(a, false); },
    };
    auto made = create_gtk_tray(TraySpec{
        "Kelvo",
        tray_menu(),
        [actions](const std::string& id) { on_tray_menu(actions, id); },
        [actions](const TrayIconEvent& event) { on_tray_icon(actions, event); },
    });
    if (!made) return fail(made.error());
    tray = std::move(*made);
    a.services.tray = tray.get();
    return {};
  }

  // The display is gone, and with it every window: say so, let the work under way finish
  // (a second at most), and end. Status 1, as the toolkit ends then: the program did not stop
  // because it was asked to, and a session that restarts failed programs may start it again.
  [[noreturn]] void display_lost(const std::string& what) {
    std::fprintf(stderr, "kelvo: the display went away (%s); stopping.\n", what.c_str());
    std::fflush(stderr);
    if (app) (void)stop_app_work(*app, std::chrono::seconds(1));
    std::fflush(nullptr);
    std::_Exit(1);
  }

  // The setup steps, once, on the main thread, before any event is delivered.
  Result<void> setup() {
    gtk::mark_main_thread();
    dialogs = std::make_unique<gtk::GtkDialogs>();
    clipboard = std::make_unique<GtkImageClipboard>();
    notifier = std::make_unique<gtk::DbusNotifier>(opener);
    windows = std::make_unique<gtk::GtkWindowShell>(application, opener);
    // WebKit's script engine installs fatal-signal handlers of its own the first time it runs
    // in this process, which would otherwise be whenever a page first hands over a script
    // value (in the first shot, as a rule). It is started now, at a known moment, and the
    // crash handler is put back in front of its handlers (it calls them first).
    g_object_unref(jsc_context_new());
    reassert_crash_handlers();
    countdown = std::make_unique<gtk::GtkCountdown>();
    pins = std::make_unique<gtk::GtkPinBoard>();

    // S1, S2: start with the session ("--hidden"), and the services of this session's kind:
    // the global-shortcut service (on X11 its own connection and thread; presses are routed
    // to on_hotkey once the state exists), capture, display and window list.
    autostart = std::make_unique<XdgAutostart>(folders.config_dir(), program_path(args.at(0)));
    auto opened = open_backends();
    if (!opened) return fail(opened.error());
    backends = std::move(*opened);
    if (backends.editor_placement) windows->set_editor_placement(std::move(backends.editor_placement));

    // S3, S4: the settings (the defaults when the file cannot be used) and the shared state.
    // Writes killed part-way leave temporary files beside the settings; none is running yet.
    remove_stale_settings_temporaries(folders);
    Settings start = load_settings(folders);
    app = std::make_unique<App>(start, services());
    App& a = *app;
    a.desktop = desktop_family(g_getenv("XDG_CURRENT_DESKTOP"));
    backends.paint_pointer_when([&a] { return current_settings(a.shared).captureCursor; });
    // Presses reach on_hotkey from here on; S5 registers the shortcuts. Which of them worked
    // is kept in the shared state; nothing to do with it here.
    connect_pin_actions(a);
    route_hotkeys(a);
    (void)apply_hotkeys(a, start);
    // KELVO_TRACE=1 lists every page call on standard error, for development and test logs.
    bool trace = g_getenv("KELVO_TRACE") != nullptr;
    windows->set_call_sink([&a, trace](CommandCall call, Responder respond) {
      if (trace) respond = traced(call, std::move(respond));
      dispatch(a, std::move(call), std::move(respond));
    });
    windows->set_body_limit([&a](const std::string& command) { return current_body_limit(a, command); });
    windows->set_close_handler([&a](const std::string& label) { on_close_request(a, label); });
    windows->set_page_gone_handler([&a](const std::string& label) { on_editor_page_gone(a, label); });

    // S6, S7: the app windows are made when first shown (a start with the session seldom
    // shows them, and each page costs web-process memory); the editor windows are made now,
    // on a thread of their own, so the first shot opens at once.
    windows->defer_window(gtk::main_window_spec());
    windows->defer_window(gtk::about_window_spec());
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
  // GTK has read it: programs started from here (a file manager, the browser) keep their GL.
  if (program->gl_turned_off) g_unsetenv("GDK_GL");
  // Nothing keeps a tray program's loop alive but this hold: its windows may all be hidden.
  g_application_hold(application);
  // The pages are dark: GTK's own parts over them (a page's drop-down list, a pin's menu,
  // dialogs) take the theme's dark variant to match.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  if (auto ok = program->setup(); !ok) could_not_start(ok.error());
  watch_display_loss([program](const std::string& what) { program->display_lost(what); });
  if (program->local_instance) {
    App& a = *program->app;
    // A later start asks to bring the app window forward; `kelvo <command>` asks for its command.
    gtk::LocalInstance::LaterHandler on_request = [&a](const std::string& request, UniqueFd stream,
                                                       std::function<void(std::string)> send) {
      answer_hand_over(a, request, std::move(stream), std::move(send));
    };
    if (auto ok = program->local_instance->listen(on_request); !ok)
      could_not_start(ok.error());
  }
  // `kelvo <command>` reaches this process on the application's own bus connection.
  if (GDBusConnection* bus = g_application_get_dbus_connection(application)) {
    App& a = *program->app;
    auto served = gtk::CommandLineService::serve(bus, [&a](const std::string& request, UniqueFd stream, auto send) {
      answer_hand_over(a, request, std::move(stream), std::move(send));
    });
    if (!served) could_not_start(served.error());
    program->command_line = std::move(*served);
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

// Help, version and the build's generated files are printed here; a refused command line
// ends with its status. Nothing when the program should go on.
std::optional<int> answer_without_running(const std::expected<CommandLine, CliError>& line) {
  if (!line) {
    std::fprintf(stderr, "%s\n", line.error().text.c_str());
    if (line.error().status == 2) std::fputs(usage_text().c_str(), stderr);
    return line.error().status;
  }
  std::string text;
  switch (line->action) {
    case CliAction::Help: text = help_text(); break;
    case CliAction::Version: text = version_text(); break;
    case CliAction::PrintManPage: text = man_page(); break;
    case CliAction::PrintBashCompletion: text = bash_completion(); break;
    case CliAction::Start:
    case CliAction::Request: return std::nullopt;
  }
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int run(int argc, char** argv) {
  // First, so that even a refused command line is answered in the user's language.
  start_language();
  auto line = parse_command_line(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (auto status = answer_without_running(line)) return *status;
  gtk::hold_closed_standard_output();
  install_crash_hooks();
  if (line->action == CliAction::Request) return gtk::run_command_line_client(line->request);
  // A Kelvo started to serve a command ends quietly when another one started meanwhile.
  bool started_for_command = g_getenv(gtk::kStartedForCommandVariable) != nullptr;
  g_unsetenv(gtk::kStartedForCommandVariable);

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
  // On X11 GDK loads the GL driver at start-up only to pick GL-capable visuals, and no window of
  // ours draws with GDK's GL (the pages come through shared memory): that costs an idle program
  // some 10 MB of driver pages (the software driver; a GPU's drags in as much). A user's own
  // setting stays.
  if (!g_getenv("GDK_GL")) {
    g_setenv("GDK_GL", "disable", TRUE);
    program.gl_turned_off = true;
  }

  // With a session bus the application's own name on the bus makes us unique; without one a
  // lock file and a socket do. A second start is handed to the first process either way.
  GError* raw = nullptr;
  gtk::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  gtk::GErrorPtr bus_error(raw);
  if (!bus) {
    auto folder = gtk::LocalInstance::runtime_folder();
    if (!folder) could_not_start(folder.error());
    // A Kelvo started for a command has nothing to hand over when another one runs already.
    auto claim = gtk::LocalInstance::claim(*folder, started_for_command ? "" : encode_request(CliRequest{}));
    if (!claim) could_not_start(claim.error());
    if (!*claim) return 0;  // handed to the running process
    program.local_instance = std::move(*claim);
  }

  program.application =
      gtk_application_new(kAppId, bus ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE);
  g_signal_connect(program.application, "startup", G_CALLBACK(on_startup), &program);
  g_signal_connect(program.application, "activate", G_CALLBACK(on_activate), &program);
  if (bus && started_for_command) {
    GError* raw_register = nullptr;
    bool registered = g_application_register(G_APPLICATION(program.application), nullptr, &raw_register);
    gtk::GErrorPtr register_error(raw_register);
    if (registered && g_application_get_is_remote(G_APPLICATION(program.application))) {
      g_object_unref(program.application);
      return 0;
    }
  }
  // Our own arguments ("--hidden") are read above; GApplication only gets the program name.
  char* app_argv[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(program.application), 1, app_argv);
  if (program.windows) status = program.windows->exit_status();
  if (!program.shut_down()) {
    // Work still runs (waiting on the ended loop, as a rule) and may reach any service: the
    // process ends here, before anything it uses is destroyed.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace kelvo
