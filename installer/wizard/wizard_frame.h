#pragma once

#include "installer/wizard/dialog_units.h"
#include "installer/wizard/wizard_page.h"

#include <gtk/gtk.h>

#include <functional>
#include <span>
#include <string>

namespace installer::wizard {

// The wizard's window: a header band with the page's title and subtitle and the product icon, the
// page area, the branding line and the buttons "< &Назад", "&Далее >" and "Отмена". It shows one
// page at a time and reports the buttons; what they do is the wizard's.
class WizardFrame {
  public:
    struct Actions {
        std::function<void()> back;
        std::function<void()> next;
        // Cancel, Escape and closing the window while Cancel is enabled.
        std::function<void()> cancel;
    };

    // caption is the window's title; icon_png the product icon, shown in the header and as the
    // window's icon.
    WizardFrame(std::string const& caption, std::span<std::uint8_t const> icon_png,
                Actions actions);
    ~WizardFrame();
    WizardFrame(WizardFrame const&) = delete;
    WizardFrame& operator=(WizardFrame const&) = delete;

    GtkWindow* window() const { return GTK_WINDOW(m_window); }
    DialogUnits const& units() const { return m_units; }

    // Adds a page's widget to the page area (once per page).
    void add_page(WizardPage const& page);
    // Shows the page with its look, header and buttons, then presents the window.
    void show_page(WizardPage const& page);

    void set_header(PageHeader const& header);
    void set_buttons(PageButtons const& buttons);
    void set_next_enabled(bool enabled);
    // Gives the keyboard focus to Next, e.g. once it became available.
    void focus_next();

  private:
    GtkWidget* new_header(std::span<std::uint8_t const> icon_png);
    GtkWidget* new_buttons();
    void cancel_if_available();
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer frame);
    static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer frame);

    Actions m_actions;
    GtkWidget* m_window = nullptr;
    DialogUnits m_units;
    GtkWidget* m_pages = nullptr;
    GtkWidget* m_framed = nullptr;
    GtkWidget* m_framed_pages = nullptr;
    GtkWidget* m_title = nullptr;
    GtkWidget* m_subtitle = nullptr;
    GtkWidget* m_back = nullptr;
    GtkWidget* m_next = nullptr;
    GtkWidget* m_cancel = nullptr;
};

} // namespace installer::wizard
