/*
 * Builds the install folder page and keeps its Next button in step with the field. enter copies
 * the shared folder string into the field. Each change of the field runs update_space, whether the
 * change comes from typing or from a browse pick. update_space checks the text against the target
 * folders, asks for the free space only for a folder they take, and updates the space line and
 * Next. leave checks the text once more and writes it back without trailing slashes, so a folder
 * the run refuses keeps the user on the page.
 */
#include "installer/wizard/folder_page.h"

#include "installer/wizard/disk_space.h"
#include "installer/wizard/folder_dialog.h"
#include "installer/wizard/install_folder.h"
#include "installer/wizard/mnemonic.h"
#include "installer/wizard/page_layout.h"

namespace installer::wizard {

FolderPage::FolderPage(WizardFrame& frame, std::string& folder, std::uint64_t required_kilobytes,
                       TargetFolders const& folders)
    : m_frame(frame), m_folder(folder), m_required_kilobytes(required_kilobytes),
      m_folders(folders), m_widget(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      m_field(gtk_entry_new()), m_available(new_text_label({}))
{
    auto const& units = frame.units();
    GtkBox* page = GTK_BOX(m_widget);
    gtk_box_pack_start(page,
                       new_text_label("Программа установит Quillmark в указанную папку. Чтобы "
                                      "установить приложение в другую папку, нажмите кнопку "
                                      "\"Обзор\" и укажите ее. Нажмите кнопку \"Далее\" для "
                                      "продолжения."),
                       FALSE, FALSE, 0);

    GtkWidget* group = gtk_frame_new("Папка установки");
    gtk_widget_set_margin_top(group, units.y(22));
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, units.x(4));
    gtk_container_set_border_width(GTK_CONTAINER(row), units.y(5));
    GtkWidget* browse = gtk_button_new_with_mnemonic(mnemonic_label("О&бзор ...").c_str());
    gtk_widget_set_size_request(browse, units.x(65), -1);
    gtk_box_pack_start(GTK_BOX(row), m_field, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(row), browse, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(group), row);
    gtk_box_pack_start(page, group, FALSE, FALSE, 0);

    // pack_end puts the first widget packed this way lowest, so the available-space line sits at
    // the very bottom with the required-space line just above it.
    gtk_box_pack_end(page, m_available, FALSE, FALSE, 0);
    gtk_box_pack_end(page, new_text_label(required_space_line(required_kilobytes)), FALSE, FALSE,
                     units.y(1));

    // The swapped connection hands this page to the captureless lambdas as their only argument, so
    // the page must stay alive as long as these widgets can emit.
    g_signal_connect_swapped(browse, "clicked",
                             G_CALLBACK(+[](FolderPage* self) { self->browse(); }), this);
    g_signal_connect_swapped(m_field, "changed",
                             G_CALLBACK(+[](FolderPage* self) { self->update_space(); }), this);
    // Enter in the field activates the window's default widget.
    gtk_entry_set_activates_default(GTK_ENTRY(m_field), TRUE);
}

PageHeader FolderPage::header() const
{
    return { "Выбор папки установки", "Выберите папку для установки Quillmark." };
}

bool FolderPage::enter()
{
    gtk_entry_set_text(GTK_ENTRY(m_field), m_folder.c_str());
    return true;
}

void FolderPage::shown()
{
    // enter may set the text the field already holds, so the space line and Next are brought up to
    // date here each time rather than left to the changed signal.
    update_space();
    gtk_widget_grab_focus(m_field);
}

bool FolderPage::leave()
{
    auto const text = std::string(gtk_entry_get_text(GTK_ENTRY(m_field)));
    // A refused folder keeps the page, and m_folder keeps its old value.
    if (!m_folders.takes_install_folder(text))
        return false;
    m_folder = normalized_install_folder(text);
    return true;
}

void FolderPage::browse()
{
    auto picked = choose_folder(m_frame.window(), "Укажите папку для установки Quillmark:",
                                gtk_entry_get_text(GTK_ENTRY(m_field)));
    // A cancelled chooser leaves the field as it was. A pick becomes the install folder under it,
    // and setting that text fires changed and so update_space.
    if (picked)
        gtk_entry_set_text(GTK_ENTRY(m_field), install_folder_from_browse(*picked).c_str());
}

void FolderPage::update_space()
{
    std::string const folder = gtk_entry_get_text(GTK_ENTRY(m_field));
    bool const valid = m_folders.takes_install_folder(folder);
    // Free space is looked up only for a folder the run takes; nullopt stands for unknown.
    auto const available = valid ? available_kilobytes(folder) : std::nullopt;
    gtk_label_set_text(GTK_LABEL(m_available),
                       available ? available_space_line(*available).c_str() : "");
    // Unknown space does not block Next. For example, with 50000 KB needed, 40000 free disables
    // Next, while no answer enables it as long as the folder is valid.
    m_frame.set_next_enabled(valid && (!available || *available >= m_required_kilobytes));
}

} // namespace installer::wizard
