#include "installer/wizard/uninstall_confirm_page.h"

#include "installer/wizard/page_layout.h"

namespace installer::wizard {

// The check box's place is given in pixels of a 96-dpi page; a dialog unit of the page's own
// 8-point font is 1.5 such pixels across and 1.625 down, so the box keeps its place beside the
// other controls at any font size.
constexpr double pixels_across(double pixels)
{
    return pixels / 1.5;
}
constexpr double pixels_down(double pixels)
{
    return pixels / 1.625;
}

UninstallConfirmPage::UninstallConfirmPage(DialogUnits const& units,
                                           std::string const& install_folder, bool& delete_data)
    : m_delete_data(delete_data),
      m_widget(new_page_area(units, framed_page_width, framed_page_height)),
      m_delete_data_box(gtk_check_button_new_with_label("Удалить данные приложения"))
{
    place(m_widget, units,
          new_text_label("Программа Quillmark будет удалена из вашего ПК. Нажмите кнопку "
                         "\"Удалить\", чтобы удалить программу."),
          0, 0, page_percent(100), 24);
    GtkWidget* caption = new_text_label("Удаление из:");
    gtk_label_set_yalign(GTK_LABEL(caption), 0.5);
    place(m_widget, units, caption, 0, 36, 70, 14);
    GtkWidget* folder = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(folder), install_folder.c_str());
    gtk_editable_set_editable(GTK_EDITABLE(folder), FALSE);
    gtk_widget_set_can_focus(folder, FALSE);
    place(m_widget, units, folder, 72, 36, framed_page_width - 72, 14);
    gtk_label_set_line_wrap(GTK_LABEL(gtk_bin_get_child(GTK_BIN(m_delete_data_box))), TRUE);
    place(m_widget, units, m_delete_data_box, pixels_across(0), pixels_down(100),
          pixels_across(400), pixels_down(25));
}

PageHeader UninstallConfirmPage::header() const
{
    return { "Удаление Quillmark", "Удаление Quillmark из компьютера." };
}

PageButtons UninstallConfirmPage::buttons() const
{
    return { .next_caption = "Уд&алить", .back_visible = false };
}

bool UninstallConfirmPage::leave()
{
    m_delete_data = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(m_delete_data_box));
    return true;
}

} // namespace installer::wizard
