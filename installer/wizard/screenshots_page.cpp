/*
 * Edits a screenshots folder and an autostart flag that the caller holds by reference. enter
 * copies both into the widgets, and browse changes only the field. leave checks the field and
 * writes both back, so the caller's values change only when the page is left with a folder that
 * TargetFolders accepts.
 */
#include "installer/wizard/screenshots_page.h"

#include "installer/wizard/folder_dialog.h"
#include "installer/wizard/message_box.h"
#include "installer/wizard/page_layout.h"
#include "installer/wizard/text_limit.h"

namespace installer::wizard {

ScreenshotsPage::ScreenshotsPage(WizardFrame& frame, std::string& folder, bool& autostart,
                                 TargetFolders const& folders)
    : m_frame(frame), m_folder(folder), m_autostart(autostart), m_folders(folders),
      m_widget(new_page_area(frame.units(), framed_page_width, framed_page_height)),
      m_field(gtk_entry_new()),
      m_autostart_box(gtk_check_button_new_with_label("Автоматически запускать при старте системы"))
{
    auto const& units = frame.units();
    // Positions are in dialog units. page_percent widths split the framed width, with the field at
    // 78% and the button running from 80% to 100%.
    place(m_widget, units, new_text_label("Папка для скриншотов:"), 0, 6, page_percent(100), 16);
    place(m_widget, units, m_field, 0, 26, page_percent(78), 14);
    GtkWidget* browse = gtk_button_new_with_label("Обзор…");
    place(m_widget, units, browse, page_percent(80), 25, page_percent(20), 16);
    gtk_label_set_line_wrap(GTK_LABEL(gtk_bin_get_child(GTK_BIN(m_autostart_box))), TRUE);
    place(m_widget, units, m_autostart_box, 0, 64, page_percent(100), 20);
    place(m_widget, units,
          new_text_label("Снимки сохраняются только на этом компьютере.\n"
                         "Эти параметры можно изменить в настройках программы."),
          0, 100, page_percent(100), 32);
    // Pressing Enter in the field activates the window's default button.
    gtk_entry_set_activates_default(GTK_ENTRY(m_field), TRUE);
    g_signal_connect_swapped(browse, "clicked",
                             G_CALLBACK(+[](ScreenshotsPage* self) { self->browse(); }), this);
}

PageHeader ScreenshotsPage::header() const
{
    return { "Скриншоты и автозапуск", "Выберите папку сохранения и параметры запуска." };
}

bool ScreenshotsPage::enter()
{
    // Reset from the stored values on every entry, so text that leave did not write back is
    // replaced.
    gtk_entry_set_text(GTK_ENTRY(m_field), m_folder.c_str());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_autostart_box), m_autostart);
    return true;
}

void ScreenshotsPage::shown()
{
    gtk_widget_grab_focus(m_field);
}

bool ScreenshotsPage::leave()
{
    // Text beyond page_value_limit characters is cut before the check, so the check and the stored
    // value see the same string.
    auto folder = up_to_page_value_limit(gtk_entry_get_text(GTK_ENTRY(m_field)));
    // A folder the run does not take asks for another, as an empty field asks for one.
    if (folder.empty() || !m_folders.takes_screenshots_folder(folder)) {
        show_message(m_frame.window(), "Выберите папку скриншотов.");
        return false;
    }
    m_folder = std::move(folder);
    // autostart is written only alongside a valid folder, so a refused leave keeps both values as
    // they were.
    m_autostart = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m_autostart_box));
    return true;
}

void ScreenshotsPage::browse()
{
    // The dialog starts at the folder as it stood when the page was last left, not at the
    // field's text.
    if (auto picked = choose_folder(m_frame.window(), "Папка скриншотов", m_folder))
        gtk_entry_set_text(GTK_ENTRY(m_field), picked->c_str());
}

} // namespace installer::wizard
