#pragma once

#include "installer/progress.h"

#include <gtk/gtk.h>

#include <string>

namespace installer::wizard {

// Modal message boxes over the wizard's window, titled with its caption. Each waits for the
// answer; closing one counts as its last choice (Cancel, Abort).

enum class MessageIcon {
    None,
    Exclamation,
};

// A message with the button "OK".
void show_message(GtkWindow* parent, std::string const& text, MessageIcon icon = MessageIcon::None);

// A question with "OK" and "Отмена"; whether OK was chosen.
bool ask_ok_cancel(GtkWindow* parent, std::string const& text);

// The stop-sign question after a file could not be written, with "Прервать", "Повтор" and
// "Пропуск".
FileErrorAnswer ask_abort_retry_ignore(GtkWindow* parent, std::string const& text);

} // namespace installer::wizard
