#pragma once

#include "installer/wizard/dialog_units.h"
#include "installer/wizard/wizard_page.h"

#include <string>

namespace installer::wizard {

// The own page that chooses the screenshot hotkey from a list.
class HotkeyPage final : public WizardPage {
  public:
    // hotkey is read when the page shows and written when it is left.
    HotkeyPage(DialogUnits const& units, std::string& hotkey);

    GtkWidget* widget() const override { return m_widget; }
    PageHeader header() const override;
    bool enter() override;
    void shown() override;
    bool leave() override;

  private:
    std::string& m_hotkey;
    GtkWidget* m_widget;
    GtkWidget* m_list;
};

} // namespace installer::wizard
