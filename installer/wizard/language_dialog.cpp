/*
 * Shows the modal language dialog and blocks in gtk_dialog_run until the user answers. The dialog
 * is centred, not resizable, and laid out in dialog units measured on the dialog itself. Only an
 * OK response counts as going on; Cancel, closing the window or any other response gives false.
 * The dialog is destroyed before the answer is returned.
 */
#include "installer/wizard/language_dialog.h"

#include "installer/wizard/dialog_units.h"
#include "installer/wizard/picture.h"

#include <gtk/gtk.h>

namespace installer::wizard {

bool choose_language(std::span<std::uint8_t const> icon_png)
{
    GtkWidget* dialog =
        gtk_dialog_new_with_buttons("Installer Language", nullptr, GTK_DIALOG_MODAL, "OK",
                                    GTK_RESPONSE_OK, "Cancel", GTK_RESPONSE_CANCEL, nullptr);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(dialog), 6);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    DialogUnits const units(dialog);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, units.x(8));
    gtk_container_set_border_width(GTK_CONTAINER(row), units.y(7));
    // An empty or undecodable icon leaves the row without an image and the window without an icon.
    // Otherwise the icon is shown twenty vertical units square.
    if (auto icon = picture_from_png(icon_png, units.y(20), units.y(20))) {
        GtkWidget* image = gtk_image_new_from_pixbuf(icon.get());
        gtk_widget_set_valign(image, GTK_ALIGN_START);
        gtk_window_set_icon(GTK_WINDOW(dialog), icon.get());
        gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    }
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, units.y(6));
    GtkWidget* text = gtk_label_new("Please select a language.");
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    GtkWidget* languages = gtk_combo_box_text_new();
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(languages), "Русский");
    gtk_combo_box_set_active(GTK_COMBO_BOX(languages), 0);
    gtk_widget_set_size_request(languages, units.x(130), -1);
    gtk_box_pack_start(GTK_BOX(column), text, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), languages, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), column, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE,
                       0);
    gtk_widget_show_all(dialog);
    // The focus goes to OK, so Enter confirms.
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK));

    // Blocks in a nested main loop until a response or the window is closed.
    bool const chosen = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    gtk_widget_destroy(dialog);
    return chosen;
}

} // namespace installer::wizard
