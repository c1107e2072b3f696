#pragma once

#include "installer/wizard/dialog_units.h"

#include <gtk/gtk.h>

#include <string>

namespace installer::wizard {

// The page area above the buttons, which full pages fill, in dialog units.
constexpr double full_page_width = 329;
constexpr double full_page_height = 193;

// The inner area of a framed page, in dialog units.
constexpr double framed_page_width = 300;
constexpr double framed_page_height = 140;

// A width given in percent of the framed page's width, in dialog units.
constexpr double page_percent(double percent)
{
    return framed_page_width * percent / 100;
}

// An area for a page's controls, each placed by dialog units; width and height (dialog units)
// are its own size.
GtkWidget* new_page_area(DialogUnits const& units, double width, double height);

// Puts widget on the area at (x, y) with the given size, all in dialog units; a negative height
// leaves the widget its own.
void place(GtkWidget* area, DialogUnits const& units, GtkWidget* widget, double x, double y,
           double width, double height = -1);

// A left-aligned label that wraps at its width; texts with "\n" keep their line breaks.
GtkWidget* new_text_label(std::string const& text);

// The label's text larger by scale and bold, for the full pages' titles.
void make_title(GtkWidget* label, double scale);

} // namespace installer::wizard
