#pragma once

#include "installer/wizard/dialog_units.h"
#include "installer/wizard/wizard_page.h"

namespace installer::wizard {

// The first page: a greeting beside the wizard picture.
class WelcomePage final : public WizardPage {
  public:
    WelcomePage(DialogUnits const& units, GdkPixbuf* picture);

    GtkWidget* widget() const override { return m_widget; }
    PageLook look() const override { return PageLook::Full; }
    PageButtons buttons() const override { return { .back_visible = false }; }

  private:
    GtkWidget* m_widget;
};

} // namespace installer::wizard
