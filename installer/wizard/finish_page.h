#pragma once

#include "installer/wizard/dialog_units.h"
#include "installer/wizard/wizard_page.h"

#include <functional>

namespace installer::wizard {

// The last page, beside the wizard picture: the installation is done; two ticked check boxes
// start the program and add the desktop shortcut when the page is left with "&Готово".
class FinishPage final : public WizardPage {
  public:
    struct Actions {
        std::function<void()> start_program;
        std::function<void()> add_desktop_shortcut;
    };

    FinishPage(DialogUnits const& units, GdkPixbuf* picture, Actions actions);

    GtkWidget* widget() const override { return m_widget; }
    PageLook look() const override { return PageLook::Full; }
    PageButtons buttons() const override;
    void shown() override;
    bool leave() override;

  private:
    Actions m_actions;
    GtkWidget* m_widget;
    GtkWidget* m_start_program;
    GtkWidget* m_desktop_shortcut;
};

} // namespace installer::wizard
