#include "platform/dialogs.h"

#include "platform/unicode.h"

#include "base/verify.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

enum class DialogKind { Save, Folder };

// Shared by the waiting thread and the UI thread; the first answer counts.
struct DialogRequest {
    DialogKind kind;
    std::string folder;
    std::string suggested_name;
    std::string title; // Folder dialogs only.

    bool shown = false; // UI thread only
    std::mutex mutex;
    std::condition_variable answered_signal;
    bool answered = false;
    std::optional<std::filesystem::path> chosen;

    void answer(std::optional<std::filesystem::path> path)
    {
        {
            std::scoped_lock lock(mutex);
            if (answered)
                return;
            answered = true;
            chosen = std::move(path);
        }
        answered_signal.notify_all();
    }
};

using RequestRef = std::shared_ptr<DialogRequest>;

} // namespace

static void drop_request_ref(gpointer data)
{
    delete static_cast<RequestRef*>(data);
}

static void add_file_type(GtkFileChooser* chooser, char const* name, char const* pattern)
{
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name);
    gtk_file_filter_add_pattern(filter, pattern);
    gtk_file_chooser_add_filter(chooser, filter); // Takes the floating reference.
}

static void set_starting_folder(GtkFileChooser* chooser, std::string const& folder)
{
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_directory(folder, error))
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
}

// GTK's own button labels, in the user's language.
static char const* gtk_label(char const* label)
{
    return g_dgettext("gtk30", label);
}

static GtkWidget* make_dialog(DialogRequest const& request)
{
    bool const save = request.kind == DialogKind::Save;
    // The save dialog keeps the system's own title: none of ours.
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        save || request.title.empty() ? nullptr : request.title.c_str(), nullptr,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
        gtk_label("_Cancel"), GTK_RESPONSE_CANCEL, gtk_label(save ? "_Save" : "_Open"),
        GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    set_starting_folder(chooser, request.folder);
    if (save) {
        add_file_type(chooser, "PNG", "*.png");
        add_file_type(chooser, "JPEG", "*.jpg");
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    }
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // The program's windows include one that stays above all others and covers the screen: a
    // dialog stacked as an ordinary window could open beneath it, out of sight.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    return dialog;
}

static void on_response(GtkDialog* dialog, gint response, gpointer data)
{
    auto const& request = *static_cast<RequestRef*>(data);
    std::optional<std::filesystem::path> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        g_autofree char* filename = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        if (filename != nullptr)
            chosen = std::filesystem::path(filename);
    }
    request->answer(std::move(chosen));
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// A dialog destroyed without answering (the program ends) answers nothing.
static void on_dialog_gone(gpointer data, GClosure*)
{
    (*static_cast<RequestRef*>(data))->answer(std::nullopt);
    drop_request_ref(data);
}

static gboolean show_dialog(gpointer data)
{
    auto const& request = *static_cast<RequestRef*>(data);
    request->shown = true;
    GtkWidget* dialog = make_dialog(*request);
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), new RequestRef(request),
                          on_dialog_gone, GConnectFlags(0));
    // Shown with the server's time, not the current-time constant: window managers neither
    // focus nor raise a new window whose request carries no time.
    gtk_widget_realize(dialog);
    gtk_window_present_with_time(GTK_WINDOW(dialog),
                                 gdk_x11_get_server_time(gtk_widget_get_window(dialog)));
    return G_SOURCE_REMOVE;
}

// A request dropped before the main loop ran it (the loop ended) answers nothing.
static void on_show_dropped(gpointer data)
{
    auto const& request = *static_cast<RequestRef*>(data);
    if (!request->shown)
        request->answer(std::nullopt);
    drop_request_ref(data);
}

static std::optional<std::filesystem::path> run_dialog(DialogKind kind, std::string const& folder,
                                                       std::string const& suggested_name,
                                                       std::string const& title)
{
    // On the UI thread the wait below would stop the very loop that runs the dialog.
    VERIFY(!g_main_context_is_owner(g_main_context_default()));
    auto request = std::make_shared<DialogRequest>();
    request->kind = kind;
    request->folder = folder;
    request->suggested_name = suggested_name;
    request->title = title;
    // An idle source, not g_main_context_invoke: that one would run the dialog right here on
    // this thread whenever the main context happens to be free.
    g_idle_add_full(G_PRIORITY_DEFAULT, show_dialog, new RequestRef(request), on_show_dropped);
    std::unique_lock lock(request->mutex);
    request->answered_signal.wait(lock, [&] { return request->answered; });
    return std::move(request->chosen);
}

std::optional<ChosenPath> choose_save_path(std::string const& folder,
                                           std::string const& suggested_name)
{
    auto path = run_dialog(DialogKind::Save, folder, suggested_name, {});
    if (!path)
        return std::nullopt;
    std::string text = to_utf8_lossy(path->native());
    return ChosenPath { std::move(*path), std::move(text) };
}

std::optional<std::string> choose_folder_dialog(std::string const& folder, std::string const& title)
{
    auto path = run_dialog(DialogKind::Folder, folder, {}, title);
    if (!path)
        return std::nullopt;
    return to_utf8_lossy(path->native());
}

void show_information_message(std::string const& title, std::string const& text)
{
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return;
    }
    GtkWidget* message = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                                GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(message), title.c_str());
    // GTK 3 shows a message's type by no picture of its own any more; the information icon is
    // put in by hand.
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(message), icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(icon);
    gtk_window_set_position(GTK_WINDOW(message), GTK_WIN_POS_CENTER);
    gtk_dialog_run(GTK_DIALOG(message));
    gtk_widget_destroy(message);
    // Let the window's removal reach the server before the program goes on or ends.
    while (gtk_events_pending())
        gtk_main_iteration();
}

} // namespace platform
