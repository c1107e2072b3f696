/*
 * Shows a modal GTK folder chooser opened at the nearest existing folder of the start path. It
 * returns the chosen folder as UTF-8, or nothing when the dialog is cancelled or yields no name.
 */
#include "installer/wizard/folder_dialog.h"

#include "platform/paths.h"
#include "platform/unicode.h"

#include <filesystem>
#include <system_error>

namespace installer::wizard {

// Climbs toward the root until an existing folder is found. An error counts as no folder, and a
// relative path ends the loop at once and comes back unchanged.
static std::string nearest_existing_folder(std::string folder)
{
    std::error_code error;
    while (platform::is_absolute_path(folder) && !std::filesystem::is_directory(folder, error))
        folder = platform::parent_folder(folder);
    return folder;
}

std::optional<std::string> choose_folder(GtkWindow* parent, std::string const& prompt,
                                         std::string const& start)
{
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(prompt.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                    g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL,
                                    g_dgettext("gtk30", "_Select"), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    auto const folder = nearest_existing_folder(start);
    if (!folder.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
    std::optional<std::string> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // g_autofree frees the name GTK returns. The name is in the file system's encoding, hence
        // the lossy conversion to UTF-8.
        g_autofree char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        if (name != nullptr)
            chosen = platform::to_utf8_lossy(name);
    }
    // The dialog is destroyed on every path, after the name has been copied out.
    gtk_widget_destroy(dialog);
    return chosen;
}

} // namespace installer::wizard
