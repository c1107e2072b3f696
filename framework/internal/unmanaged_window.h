#pragma once

#include <gtk/gtk.h>

namespace framework::internal {

// A top-level window out of every window manager's hands (WindowDefinition::unmanaged): an
// override-redirect window. Shown, it takes the input focus and holds the keyboard; a modal
// window of the program stays uncovered while it is open, and once it has closed the window
// comes back to the top with the keys.

// Makes a realized window that has never been shown unmanaged, for the rest of its life.
void make_unmanaged(GtkWidget* window);

// Shows, raises and focuses it: no manager does.
void present_unmanaged(GtkWidget* window);

} // namespace framework::internal
