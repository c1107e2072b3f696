#pragma once

#include "installer/wizard/dialog_units.h"
#include "installer/wizard/wizard_page.h"

#include <string>
#include <string_view>
#include <vector>

namespace installer::wizard {

// The entries of the hotkey list: the fixed choices, then the current hotkey value once more
// (also when it is one of them).
std::vector<std::string> hotkey_entries(std::string_view current);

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
