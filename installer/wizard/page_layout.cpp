#include "installer/wizard/page_layout.h"

#include <algorithm>

namespace installer::wizard {

namespace {

// A control's place on its page area, in pixels.
struct PlacedBox {
    int x;
    int y;
    int width;
    int height; // -1: the control's own
    // The line through the box's middle, measured in dialog units so that boxes of one middle
    // share it to the pixel.
    int middle;
};

constexpr char const* placed_box_key = "quillmark-placed-box";

} // namespace

// A text keeps the top of its box and takes the height of its lines at the box's width. Another
// control that needs more height than its box grows around the box's middle, so that controls
// side by side in boxes of one middle line up.
static GtkAllocation control_allocation(GtkWidget* control, PlacedBox const& box)
{
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_width(control, &minimum, &natural);
    gtk_widget_get_preferred_height_for_width(control, box.width, &minimum, &natural);
    int const height = box.height < 0 ? natural : std::max(box.height, minimum);
    int y = box.y;
    if (!GTK_IS_LABEL(control) && box.height >= 0)
        y = std::max(0, box.middle - height / 2);
    return { box.x, y, box.width, height };
}

// The page area: a fixed container of its own size that gives each control the height it needs
// at the width of its box (a plain fixed container asks a wrapping text for its height at the
// text's own smallest width). Controls stay in the area's coordinates, so that the focus moves
// through them in reading order.
struct QuillmarkPageArea {
    GtkFixed parent_instance;
    int width;
    int height;
};

struct QuillmarkPageAreaClass {
    GtkFixedClass parent_class;
};

G_DEFINE_TYPE(QuillmarkPageArea, quillmark_page_area, GTK_TYPE_FIXED)

static void quillmark_page_area_init(QuillmarkPageArea*)
{
}

static void quillmark_page_area_size_allocate(GtkWidget* widget, GtkAllocation* allocation)
{
    gtk_widget_set_allocation(widget, allocation);
    GList* controls = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* item = controls; item != nullptr; item = item->next) {
        GtkWidget* control = GTK_WIDGET(item->data);
        auto const* box =
            static_cast<PlacedBox const*>(g_object_get_data(G_OBJECT(control), placed_box_key));
        if (box == nullptr || !gtk_widget_get_visible(control))
            continue;
        GtkAllocation placed = control_allocation(control, *box);
        // The area has no window of its own: its controls are placed in its parent's space.
        placed.x += allocation->x;
        placed.y += allocation->y;
        gtk_widget_size_allocate(control, &placed);
    }
    g_list_free(controls);
}

static void quillmark_page_area_class_init(QuillmarkPageAreaClass* area_class)
{
    auto* widget_class = GTK_WIDGET_CLASS(area_class);
    widget_class->get_request_mode = [](GtkWidget*) { return GTK_SIZE_REQUEST_CONSTANT_SIZE; };
    widget_class->get_preferred_width = [](GtkWidget* widget, int* minimum, int* natural) {
        *minimum = *natural = reinterpret_cast<QuillmarkPageArea*>(widget)->width;
    };
    widget_class->get_preferred_height = [](GtkWidget* widget, int* minimum, int* natural) {
        *minimum = *natural = reinterpret_cast<QuillmarkPageArea*>(widget)->height;
    };
    widget_class->size_allocate = quillmark_page_area_size_allocate;
}

GtkWidget* new_page_area(DialogUnits const& units, double width, double height)
{
    auto* area =
        static_cast<QuillmarkPageArea*>(g_object_new(quillmark_page_area_get_type(), nullptr));
    area->width = units.x(width);
    area->height = units.y(height);
    return GTK_WIDGET(area);
}

void place(GtkWidget* area, DialogUnits const& units, GtkWidget* widget, double x, double y,
           double width, double height)
{
    int const pixel_width = units.x(width);
    gtk_widget_set_size_request(widget, pixel_width, -1);
    g_object_set_data_full(G_OBJECT(widget), placed_box_key,
                           new PlacedBox { units.x(x), units.y(y), pixel_width,
                                           height < 0 ? -1 : units.y(height),
                                           units.y(y + height / 2) },
                           [](gpointer box) { delete static_cast<PlacedBox*>(box); });
    gtk_fixed_put(GTK_FIXED(area), widget, 0, 0);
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
