/*
 * Measures the 52 letters of both cases in the widget's font. The width divided by 52 gives the
 * average character width, and a quarter of that is one horizontal unit. A zero measure keeps the
 * defaults.
 */
#include "installer/wizard/dialog_units.h"

#include "base/release_with.h"

namespace installer::wizard {

DialogUnits::DialogUnits(GtkWidget* widget)
{
    OwnedBy<PangoLayout, g_object_unref> layout(gtk_widget_create_pango_layout(
        widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout.get(), &width, &height);
    if (width > 0 && height > 0) {
        m_horizontal = width / 52.0 / 4.0;
        m_vertical = height / 8.0;
    }
}

} // namespace installer::wizard
