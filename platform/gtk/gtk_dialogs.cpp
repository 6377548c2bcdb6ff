/*
 * Asks the user for a folder or a file name in GTK's native chooser and returns the path to the
 * waiting worker. pick_folder and save_file give run_dialog an action, a title and a setup
 * function; run_dialog builds and shows the dialog on the main thread. on_response later turns the
 * user's response into an answer and hands it to `done`, which ends the wait.
 */
#include "platform/gtk/gtk_dialogs.h"

#include <gtk/gtk.h>

#include "base/translate.h"
#include "platform/gtk/glib_holders.h"
#include "platform/gtk/main_thread.h"

namespace kelvo::gtk {
namespace {

using Answer = Result<std::optional<std::string>>;
using Setup = std::function<void(GtkFileChooserNative*)>;

// Carries `done` through the signal's untyped data pointer; on_response owns and deletes it.
struct Pending {
  std::function<void(Answer)> done;
};

// Good for one response per dialog, since it frees both `data` and the dialog.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  // Success with an empty optional means cancelled, which callers can tell from an error.
  Answer answer = std::optional<std::string>{};
  if (response == GTK_RESPONSE_ACCEPT) {
    // Null when the chosen place has no local path, such as a network location known only by its
    // URI.
    GCharPtr path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (path) answer = std::optional<std::string>(path.get());
    else
      answer = fail(_("The chosen place is not a folder on this computer."));
  }
  // Destroying closes the dialog but leaves the reference from gtk_file_chooser_native_new,
  // dropped next; `path` was copied before.
  gtk_native_dialog_destroy(dialog);
  g_object_unref(dialog);
  pending->done(std::move(answer));
}

// `title` may be null: GTK then names the window after the application.
Answer run_dialog(GtkFileChooserAction action, const char* title, Setup setup) {
  // The dialog answers through the main loop; waiting for it there would never end.
  if (on_main_thread()) return fail("A file dialog cannot be waited for on the main thread.");
  return wait_on_main<Answer>([=](std::function<void(Answer)> done) {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title, nullptr, action, nullptr, nullptr);
    // No owner window, so nothing to be modal to: the app windows stay usable meanwhile.
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), FALSE);
    // Before showing, so the dialog opens with its folder, name and filter in place.
    if (setup) setup(dialog);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Pending{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
}

}  // namespace

Answer GtkDialogs::pick_folder(const std::string& start) {
  return run_dialog(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, _("Choose the folder for screenshots"),
                    [=](GtkFileChooserNative* dialog) {
                      // An empty or vanished `start` leaves the first folder to GTK.
                      if (!start.empty() && g_file_test(start.c_str(), G_FILE_TEST_IS_DIR))
                        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start.c_str());
                    });
}

Answer GtkDialogs::save_file(const std::string& filter_label, const std::string& extension,
                             const std::string& folder, const std::string& suggested_name) {
  return run_dialog(GTK_FILE_CHOOSER_ACTION_SAVE, _("Save"), [=](GtkFileChooserNative* dialog) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, filter_label.c_str());
    // `extension` comes without its dot: "png" gives "*.png".
    gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
  });
}

}  // namespace kelvo::gtk
