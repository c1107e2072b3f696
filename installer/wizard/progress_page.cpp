/*
 * Shows a running job as a wizard page with a status line, a bar, and a details list that stays
 * hidden behind a button until asked for. On the first show, the page starts the job through its
 * start callback. The job then calls set_status, add_detail and set_progress, and ends with
 * finish. finish records the outcome that header and buttons read.
 */
#include "installer/wizard/progress_page.h"

#include "installer/wizard/mnemonic.h"
#include "installer/wizard/page_layout.h"

namespace installer::wizard {

// After an abort the only way on is to close the window.
constexpr char const* aborted_next_caption = "&Закрыть";

ProgressTexts install_progress_texts()
{
    return {
        .working = { "Копирование файлов", "Подождите, идет копирование файлов Quillmark..." },
        .completed = { "Установка завершена", "Установка успешно завершена." },
        .aborted = { "Установка прервана", "Установка не завершена." },
        .completed_next_caption = "&Далее >",
    };
}

ProgressTexts uninstall_progress_texts()
{
    return {
        .working = { "Удаление", "Подождите, идет удаление файлов Quillmark..." },
        .completed = { "Удаление завершено", "Удаление программы успешно завершено." },
        .aborted = { "Удаление прервано", "Удаление произведено не полностью." },
        .completed_next_caption = "&Закрыть",
    };
}

ProgressPage::ProgressPage(DialogUnits const& units, ProgressTexts texts,
                           std::function<void()> start, Finished finished)
    : m_texts(std::move(texts)), m_start(std::move(start)), m_finished(std::move(finished)),
      m_widget(gtk_box_new(GTK_ORIENTATION_VERTICAL, units.y(3))), m_status(new_text_label({})),
      m_bar(gtk_progress_bar_new()),
      m_details_button(gtk_button_new_with_mnemonic(mnemonic_label("&Детали...").c_str())),
      m_details(gtk_scrolled_window_new(nullptr, nullptr)),
      m_lines(gtk_list_store_new(1, G_TYPE_STRING))
{
    // The status is kept to one line and cut with an ellipsis, so a long text does not widen the
    // page.
    gtk_label_set_ellipsize(GTK_LABEL(m_status), PANGO_ELLIPSIZE_END);
    gtk_label_set_line_wrap(GTK_LABEL(m_status), FALSE);
    gtk_box_pack_start(GTK_BOX(m_widget), m_status, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_widget), m_bar, FALSE, FALSE, 0);

    gtk_widget_set_halign(m_details_button, GTK_ALIGN_START);
    gtk_widget_set_size_request(m_details_button, units.x(60), -1);
    gtk_widget_set_margin_top(m_details_button, units.y(6));
    gtk_box_pack_start(GTK_BOX(m_widget), m_details_button, FALSE, FALSE, 0);
    g_signal_connect_swapped(m_details_button, "clicked",
                             G_CALLBACK(+[](ProgressPage* self) { self->show_details(); }), this);

    GtkWidget* list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(m_lines));
    g_object_unref(m_lines); // The view keeps the model.
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), FALSE);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(list), -1, nullptr,
                                                gtk_cell_renderer_text_new(), "text", 0, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(m_details), GTK_SHADOW_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(m_details), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(m_details), list);
    // no_show_all keeps the details hidden when the page is shown recursively; only show_details
    // reveals them. The list is shown now so it appears along with its scrolled window.
    gtk_widget_set_no_show_all(m_details, TRUE);
    gtk_widget_show(list);
    gtk_widget_set_margin_top(m_details, units.y(6));
    // Only the details expand, taking the space left below the button.
    gtk_box_pack_start(GTK_BOX(m_widget), m_details, TRUE, TRUE, 0);
}

PageHeader ProgressPage::header() const
{
    // No outcome means the job is still running, so the working header shows.
    if (!m_outcome)
        return m_texts.working;
    return *m_outcome == WorkOutcome::Completed ? m_texts.completed : m_texts.aborted;
}

PageButtons ProgressPage::buttons() const
{
    // While the job runs, Next, Back and Cancel are all disabled, so the page cannot be left or
    // stopped.
    if (!m_outcome)
        return { .next_enabled = false, .back_enabled = false, .cancel_enabled = false };
    // Once finished, Back and Cancel stay disabled. Next carries the completed caption, or the
    // close caption after an abort.
    return { .next_caption = *m_outcome == WorkOutcome::Completed ? m_texts.completed_next_caption
                                                                  : aborted_next_caption,
             .back_enabled = false,
             .cancel_enabled = false };
}

void ProgressPage::shown()
{
    // shown can come again after moving between pages; the flag limits start to one call.
    if (m_started)
        return;
    m_started = true;
    m_start();
}

void ProgressPage::set_status(std::string const& text)
{
    gtk_label_set_text(GTK_LABEL(m_status), text.c_str());
}

void ProgressPage::add_detail(std::string const& text)
{
    GtkTreeIter line;
    // Appends at the end (-1) and fills column 0 in one call.
    gtk_list_store_insert_with_values(m_lines, &line, -1, 0, text.c_str(), -1);
    // Keep the newest line in sight, as the list fills.
    GtkWidget* list = gtk_bin_get_child(GTK_BIN(m_details));
    g_autoptr(GtkTreePath) path = gtk_tree_model_get_path(GTK_TREE_MODEL(m_lines), &line);
    // An unrealized view is not scrolled. show_details scrolls to the last line when the list
    // first appears.
    if (gtk_widget_get_realized(list))
        gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(list), path, nullptr, FALSE, 0, 0);
}

void ProgressPage::set_progress(double fraction)
{
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_bar), fraction);
}

void ProgressPage::finish(WorkOutcome outcome)
{
    // The outcome is stored before the callback, so the callback already sees it through
    // outcome(), header() and buttons(). An aborted run leaves the status and bar at their last
    // reported values.
    m_outcome = outcome;
    if (outcome == WorkOutcome::Completed) {
        set_status("Готово");
        set_progress(1);
    }
    m_finished(outcome);
}

void ProgressPage::show_details()
{
    // The button works once: it hides itself for good.
    gtk_widget_hide(m_details_button);
    gtk_widget_show(m_details);
    auto const lines = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(m_lines), nullptr);
    if (lines > 0) {
        // The path of the last row, for example index 41 when there are 42 lines.
        g_autoptr(GtkTreePath) last = gtk_tree_path_new_from_indices(lines - 1, -1);
        gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(gtk_bin_get_child(GTK_BIN(m_details))), last,
                                     nullptr, FALSE, 0, 0);
    }
}

} // namespace installer::wizard
