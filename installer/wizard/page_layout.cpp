#include "installer/wizard/page_layout.h"

namespace installer::wizard {

// An overlay, not a fixed container: it sizes its children for their width, so a wrapping text
// gets the height of its lines at the width it is given.
GtkWidget* new_page_area(DialogUnits const& units, double width, double height)
{
    GtkWidget* area = gtk_overlay_new();
    GtkWidget* base = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_size_request(base, units.x(width), units.y(height));
    gtk_container_add(GTK_CONTAINER(area), base);
    return area;
}

void place(GtkWidget* area, DialogUnits const& units, GtkWidget* widget, double x, double y,
           double width, double height)
{
    gtk_widget_set_size_request(widget, units.x(width), height < 0 ? -1 : units.y(height));
    gtk_widget_set_halign(widget, GTK_ALIGN_START);
    gtk_widget_set_valign(widget, GTK_ALIGN_START);
    gtk_widget_set_margin_start(widget, units.x(x));
    gtk_widget_set_margin_top(widget, units.y(y));
    gtk_overlay_add_overlay(GTK_OVERLAY(area), widget);
}

GtkWidget* new_text_label(std::string const& text)
{
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_yalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    // The page's layout gives the width; the text's unwrapped length must not widen the window.
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
    return label;
}

void make_title(GtkWidget* label, double scale)
{
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    pango_attr_list_insert(attributes, pango_attr_scale_new(scale));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
}

} // namespace installer::wizard
