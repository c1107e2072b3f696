/*
 * Decides what to do about an earlier installation, and offers that choice as a page or applies it
 * without one. previous_texts turns the version comparison into the page's wording, and
 * uninstalls_first turns the selected radio button into a yes or no on uninstalling. PreviousPage
 * calls find on every entry and fills one label and two radio buttons. On leave it may run remove
 * on a worker thread while the wizard is hidden.
 */
#include "installer/wizard/previous_page.h"

#include "installer/wizard/message_box.h"
#include "installer/wizard/page_layout.h"
#include "installer/wizard/ui_thread.h"
#include "installer/product.h"

#include "base/concat.h"

namespace installer::wizard {

constexpr char const* choose_and_continue =
    " Выберите действие, которое вы хотите выполнить и нажмите Далее для продолжения.";
constexpr char const* how_to_install_subtitle = "Выберите, как вы хотите установить Quillmark.";

// Any comparison other than 0, 1 or -1 yields no texts, so enter returns false and the page is
// skipped.
std::optional<PreviousTexts> previous_texts(PreviousInstallation const& previous)
{
    if (previous.comparison == 0)
        return PreviousTexts {
            .text = concat({ product::display_name, " ", product::version, " уже установлен.",
                             choose_and_continue }),
            .first_choice = "Добавить/Переустановить компоненты",
            .second_choice = "Удалить Quillmark",
            .subtitle = "Выберите действие, которое вы хотите выполнить.",
        };
    if (previous.comparison == 1) {
        // An empty installed_version picks the other opening word, so one text covers an
        // installation with no recorded version.
        std::string word = previous.installed_version.empty() ? "Неизвестная" : "Более ранняя";
        return PreviousTexts {
            .text = word +
                    " версия Quillmark уже установлена в вашей системе. Рекомендуется удалить "
                    "текущую версию перед установкой." +
                    choose_and_continue,
            .first_choice = "Удалить перед установкой",
            .second_choice = "Не удалять",
            .subtitle = how_to_install_subtitle,
        };
    }
    if (previous.comparison == -1)
        return PreviousTexts {
            .text = std::string("Более новая версия Quillmark уже установлена! Не рекомендуется "
                                "устанавливать более раннюю версию. Если вы действительно хотите "
                                "установить эту версию, рекомендуется сначала удалить текущую.") +
                    choose_and_continue,
            .first_choice = "Удалить перед установкой",
            .second_choice = "Не удалять",
            .subtitle = how_to_install_subtitle,
        };
    return std::nullopt;
}

bool uninstalls_first(PreviousInstallation const& previous, bool first_choice_selected,
                      bool update_mode)
{
    // An MSI installation is uninstalled first whatever was selected, even in update mode.
    if (previous.is_msi)
        return true;
    if (update_mode)
        return false;
    // With an equal version the first choice installs over the earlier one; otherwise the first
    // choice is the one that uninstalls.
    return previous.comparison == 0 ? !first_choice_selected : first_choice_selected;
}

// The label starts empty and is set in enter. Its child label wraps and is left-aligned so long
// choice texts fit the placed width. A null group_member starts a new radio group, and a button
// passed in is joined.
static GtkWidget* choice_button(GtkWidget* group_member)
{
    GtkWidget* button =
        group_member == nullptr
            ? gtk_radio_button_new_with_label(nullptr, "")
            : gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(group_member), "");
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(button));
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    return button;
}

// m_second joins m_first's group, which works because m_first is declared, and so initialised,
// before m_second.
PreviousPage::PreviousPage(WizardFrame& frame, bool update_mode, Actions actions)
    : m_frame(frame), m_update_mode(update_mode), m_actions(std::move(actions)),
      m_widget(new_page_area(frame.units(), framed_page_width, framed_page_height)),
      m_text(new_text_label({})), m_first(choice_button(nullptr)), m_second(choice_button(m_first))
{
    auto const& units = frame.units();
    place(m_widget, units, m_text, 0, 0, page_percent(100), 24);
    place(m_widget, units, m_first, 30, 50, framed_page_width - 60);
    place(m_widget, units, m_second, 30, 70, framed_page_width - 60);
}

PageHeader PreviousPage::header() const
{
    return { "Уже установлено", m_texts ? m_texts->subtitle : std::string() };
}

// Searches again on each entry, so a change since the last visit is seen. Returning false skips
// the page.
bool PreviousPage::enter()
{
    m_previous = m_actions.find();
    m_texts = m_previous ? previous_texts(*m_previous) : std::nullopt;
    if (!m_texts)
        return false;
    gtk_label_set_text(GTK_LABEL(m_text), m_texts->text.c_str());
    gtk_button_set_label(GTK_BUTTON(m_first), m_texts->first_choice.c_str());
    gtk_button_set_label(GTK_BUTTON(m_second), m_texts->second_choice.c_str());
    // Restores the choice left at the last leave. On the first visit m_second_selected is false,
    // so the first button is active.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_second_selected ? m_second : m_first), TRUE);
    return true;
}

void PreviousPage::shown()
{
    gtk_widget_grab_focus(m_first);
}

// Hides the wizard and runs remove on a worker thread while a nested main loop keeps events
// flowing. The window is presented again before returning.
static PreviousRemoval remove_with_wizard_hidden(GtkWindow* window,
                                                 PreviousPage::Actions const& actions,
                                                 PreviousInstallation const& previous)
{
    gtk_widget_hide(GTK_WIDGET(window));
    PreviousRemoval outcome = PreviousRemoval::Failed;
    run_beside_ui([&] { outcome = actions.remove(previous); });
    gtk_window_present(window);
    return outcome;
}

// Relies on m_previous set by a successful enter. The selection is stored before deciding, so it
// comes back if the page is entered again.
bool PreviousPage::leave()
{
    bool const first_selected = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m_first));
    m_second_selected = !first_selected;
    if (!uninstalls_first(*m_previous, first_selected, m_update_mode))
        return true;
    switch (remove_with_wizard_hidden(m_frame.window(), m_actions, *m_previous)) {
    // Only a completed removal moves on. A cancelled one stays silently, and a failed one stays
    // after a warning.
    case PreviousRemoval::Removed:
        return true;
    case PreviousRemoval::Cancelled:
        return false;
    case PreviousRemoval::Failed:
        show_message(m_frame.window(), "Не удалось удалить!", MessageIcon::Exclamation);
        return false;
    }
    return false;
}

// The first choice counts as unselected here. For example, with comparison 0 and no update mode
// this uninstalls, while comparison 1 or -1 keeps a non-MSI installation. Cancelled is not
// reported.
void handle_previous_installation_passively(PreviousPage::Actions const& actions, bool update_mode,
                                            GtkWindow* parent)
{
    auto const previous = actions.find();
    if (!previous || !previous_texts(*previous))
        return;
    if (!uninstalls_first(*previous, false, update_mode))
        return;
    PreviousRemoval outcome = PreviousRemoval::Failed;
    run_beside_ui([&] { outcome = actions.remove(*previous); });
    if (outcome == PreviousRemoval::Failed)
        show_message(parent, "Не удалось удалить!", MessageIcon::Exclamation);
}

} // namespace installer::wizard
