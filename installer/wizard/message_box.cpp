/*
 * Implements the message boxes on one helper, run_box. run_box builds a modal GTK message dialog
 * with the caller's buttons, runs it to an answer and destroys it. Each public function picks the
 * message type and buttons and maps the response back. Any response that is not one of the listed
 * buttons, such as closing the window, becomes the given fallback.
 */
#include "installer/wizard/message_box.h"

#include <initializer_list>
#include <utility>

namespace installer::wizard {

using Choice = std::pair<char const*, int>;

// Runs the box and gives the response of the chosen button; closing it answers fallback.
static int run_box(GtkWindow* parent, GtkMessageType type, std::string const& text,
                   std::initializer_list<Choice> choices, int fallback)
{
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                            text.c_str());
    // Without a parent the box keeps GTK's default title.
    if (parent != nullptr)
        gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(parent));
    for (auto const& [caption, response] : choices)
        gtk_dialog_add_button(GTK_DIALOG(box), caption, response);
    // The first choice is the default, so Enter picks it; choices must not be empty.
    gtk_dialog_set_default_response(GTK_DIALOG(box), choices.begin()->second);
    int response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    // Closing the window gives GTK_RESPONSE_DELETE_EVENT, which matches no button and so yields
    // fallback.
    for (auto const& choice : choices)
        if (choice.second == response)
            return response;
    return fallback;
}

void show_message(GtkWindow* parent, std::string const& text, MessageIcon icon)
{
    run_box(parent, icon == MessageIcon::Exclamation ? GTK_MESSAGE_WARNING : GTK_MESSAGE_OTHER,
            text, { { "OK", GTK_RESPONSE_OK } }, GTK_RESPONSE_OK);
}

bool ask_ok_cancel(GtkWindow* parent, std::string const& text)
{
    return run_box(parent, GTK_MESSAGE_QUESTION, text,
                   { { "OK", GTK_RESPONSE_OK }, { "Отмена", GTK_RESPONSE_CANCEL } },
                   GTK_RESPONSE_CANCEL) == GTK_RESPONSE_OK;
}

FileErrorAnswer ask_abort_retry_ignore(GtkWindow* parent, std::string const& text)
{
    // Positive ids, which stay apart from GTK's negative predefined responses.
    constexpr int abort = 1;
    constexpr int retry = 2;
    constexpr int ignore = 3;
    int const response =
        run_box(parent, GTK_MESSAGE_ERROR, text,
                { { "Прервать", abort }, { "Повтор", retry }, { "Пропуск", ignore } }, abort);
    // Every other response, the abort fallback included, means Abort.
    return response == retry    ? FileErrorAnswer::Retry
           : response == ignore ? FileErrorAnswer::Ignore
                                : FileErrorAnswer::Abort;
}

} // namespace installer::wizard
