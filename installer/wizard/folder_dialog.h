#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace installer::wizard {

// Asks for a folder with the system's folder chooser, modal over parent and titled with the
// prompt. It opens at start when that names an existing folder, else at the nearest existing
// folder above it. The chosen folder, or nothing when the user cancels.
std::optional<std::string> choose_folder(GtkWindow* parent, std::string const& prompt,
                                         std::string const& start);

} // namespace installer::wizard
