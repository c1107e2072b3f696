#pragma once

#include <gtk/gtk.h>

#include <string>

namespace installer::wizard {

// Full pages (welcome, finish) fill the window above the buttons with the wizard picture; framed
// pages sit below the header with their title and subtitle.
enum class PageLook {
    Full,
    Framed,
};

struct PageHeader {
    std::string title;
    std::string subtitle;
};

// How a page wants the frame's buttons when it shows. Captions are written with "&" before the
// access key.
struct PageButtons {
    std::string next_caption = "&Далее >";
    bool next_enabled = true;
    bool back_visible = true;
    bool back_enabled = true;
    bool cancel_enabled = true;
};

// One page of a wizard. The wizard keeps the page's widget for its whole run.
class WizardPage {
  public:
    virtual ~WizardPage() = default;

    virtual GtkWidget* widget() const = 0;
    virtual PageLook look() const { return PageLook::Framed; }
    virtual PageHeader header() const { return {}; }
    virtual PageButtons buttons() const { return {}; }

    // Runs each time the page is about to show, going forward or back; false skips it.
    virtual bool enter() { return true; }
    // Runs once the page shows (the keyboard focus, work that starts with the page).
    virtual void shown() {}
    // Runs when Next is pressed on the page; false keeps it.
    virtual bool leave() { return true; }
};

} // namespace installer::wizard
