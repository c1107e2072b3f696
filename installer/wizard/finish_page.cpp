/*
 * Builds the wizard's last page and runs its two actions when the page is left. Both check boxes
 * start ticked. leave reads them in order, starting the program before adding the shortcut, and
 * always lets the wizard go on.
 */
#include "installer/wizard/finish_page.h"

#include "installer/wizard/mnemonic.h"
#include "installer/wizard/page_layout.h"
#include "installer/wizard/picture_page.h"

namespace installer::wizard {

static GtkWidget* ticked_check_box(std::string const& caption)
{
    GtkWidget* box = gtk_check_button_new_with_mnemonic(mnemonic_label(caption).c_str());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), TRUE);
    return box;
}

FinishPage::FinishPage(DialogUnits const& units, GdkPixbuf* picture, Actions actions)
    : m_actions(std::move(actions)), m_start_program(ticked_check_box("&Запустить Quillmark")),
      m_desktop_shortcut(ticked_check_box("Добавить ярлык на рабочий стол"))
{
    auto page = new_picture_page(units, picture, "Завершение работы мастера установки Quillmark",
                                 "Установка Quillmark выполнена.\n\n"
                                 "Нажмите кнопку \"Готово\" для выхода из программы установки.",
                                 40);
    m_widget = page.page;
    place(page.area, units, m_start_program, 120, 90, 195);
    place(page.area, units, m_desktop_shortcut, 120, 110, 195);
}

PageButtons FinishPage::buttons() const
{
    // Back and Cancel are disabled, so the only way off this page is the Готово button.
    return { .next_caption = "&Готово", .back_enabled = false, .cancel_enabled = false };
}

void FinishPage::shown()
{
    // Focus goes to the first check box, so the keyboard starts on the page's content.
    gtk_widget_grab_focus(m_start_program);
}

bool FinishPage::leave()
{
    // Each action runs synchronously while the page is being left.
    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m_start_program)))
        m_actions.start_program();
    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m_desktop_shortcut)))
        m_actions.add_desktop_shortcut();
    // Leaving is never refused, whatever the actions did.
    return true;
}

} // namespace installer::wizard
