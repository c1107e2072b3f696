#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// A path the user chose: exactly as the system gave it, for file operations, and as text, with
// U+FFFD in place of every ill-formed UTF-8 part, for answers and settings.
struct ChosenPath {
    std::filesystem::path path;
    std::string text;
};

// Both dialogs block the calling thread until the user answers, while the dialog itself runs on
// the UI thread's main loop, which stays free. Call them from a worker or blocking-pool thread
// while the main loop runs, never from the UI thread. A dialog starts in folder when that text is
// not empty and names an existing folder, otherwise where the system chooses. Anything but an
// accepted choice (cancel, Escape, closing it) answers nullopt. A dialog asks the window manager
// to keep it above other windows, the program's own that stay on top included, and takes the
// focus.

// The system's save dialog with its own title, the file types "PNG" (*.png) and "JPEG" (*.jpg) in
// this order, suggested_name in the name field, and the system's question before an existing
// file is replaced.
std::optional<ChosenPath> choose_save_path(std::string const& folder,
                                           std::string const& suggested_name);

// The system's folder picker with the given title (none when empty); answers the chosen folder
// as text.
std::optional<std::string> choose_folder_dialog(std::string const& folder, std::string const& title);

// A message with the information icon and one OK button, without an owner window, for a program
// that shows no window and runs no main loop yet: it initialises GTK on the calling thread and
// returns when the user has closed the message. Where no display can be opened, the title and
// text go to standard error instead.
void show_information_message(std::string const& title, std::string const& text);

} // namespace platform
