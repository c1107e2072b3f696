/*
 * Builds the page used for welcome and finish: an event box styled as a view, with a full-size
 * page area inside it. The picture is scaled to cover a strip on the left, and the title and text
 * are placed beside it in dialog units. Both the outer widget and the area are returned, so
 * callers can place more controls on the area.
 */
#include "installer/wizard/picture_page.h"

#include "installer/wizard/page_layout.h"
#include "installer/wizard/picture.h"

namespace installer::wizard {

constexpr double picture_width = 109;
constexpr double text_x = 120;
constexpr double text_width = 195;
// The titles are set in 12 points where the page's text has 8.
constexpr double title_scale = 12.0 / 8.0;

PicturePage new_picture_page(DialogUnits const& units, GdkPixbuf* picture, std::string const& title,
                             std::string const& text, double text_height)
{
    GtkWidget* page = gtk_event_box_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(page), GTK_STYLE_CLASS_VIEW);
    GtkWidget* area = new_page_area(units, full_page_width, full_page_height);
    gtk_container_add(GTK_CONTAINER(page), area);

    // A null picture, or one whose covering copy comes back empty, leaves the strip empty. The
    // title and text are placed either way.
    if (picture != nullptr) {
        if (auto sized =
                picture_covering(picture, units.x(picture_width), units.y(full_page_height)))
            place(area, units, gtk_image_new_from_pixbuf(sized.get()), 0, 0, picture_width,
                  full_page_height);
    }
    GtkWidget* title_label = new_text_label(title);
    make_title(title_label, title_scale);
    place(area, units, title_label, text_x, 10, text_width, 28);
    place(area, units, new_text_label(text), text_x, 45, text_width, text_height);
    return { page, area };
}

} // namespace installer::wizard
