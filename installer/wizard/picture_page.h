#pragma once

#include "installer/wizard/dialog_units.h"

#include <gtk/gtk.h>

#include <string>

namespace installer::wizard {

// The full page of the welcome and finish pages: a white page with the wizard picture down its
// left side, the title in large bold letters and the text beside it.
struct PicturePage {
    GtkWidget* page;
    // The page area the title and text sit on, for further controls (page_layout.h).
    GtkWidget* area;
};

// picture may be null (the page then has a white stripe in its place). text_height is in dialog
// units.
PicturePage new_picture_page(DialogUnits const& units, GdkPixbuf* picture, std::string const& title,
                             std::string const& text, double text_height);

} // namespace installer::wizard
