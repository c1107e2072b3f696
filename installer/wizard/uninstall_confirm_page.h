#pragma once

#include "installer/wizard/dialog_units.h"
#include "installer/wizard/wizard_page.h"

#include <string>

namespace installer::wizard {

// The uninstaller's first page: what will be removed from where, and the check box that also
// removes the application's data.
class UninstallConfirmPage final : public WizardPage {
  public:
    // delete_data is written when the page is left.
    UninstallConfirmPage(DialogUnits const& units, std::string const& install_folder,
                         bool& delete_data);

    GtkWidget* widget() const override { return m_widget; }
    PageHeader header() const override;
    PageButtons buttons() const override;
    bool leave() override;

  private:
    bool& m_delete_data;
    GtkWidget* m_widget;
    GtkWidget* m_delete_data_box;
};

} // namespace installer::wizard
