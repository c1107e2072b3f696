#pragma once

#include "installer/previous_installation.h"
#include "installer/wizard/wizard_frame.h"
#include "installer/wizard/wizard_page.h"

#include <functional>
#include <optional>
#include <string>

namespace installer::wizard {

// What the page shows for an earlier installation.
struct PreviousTexts {
    std::string text;
    std::string first_choice;
    std::string second_choice;
    std::string subtitle;
};

// The texts for a comparison result; none (the page is skipped) for anything but 1, 0 and -1.
std::optional<PreviousTexts> previous_texts(PreviousInstallation const& previous);

// Whether Next uninstalls the earlier installation first, from the choice the user left
// selected (in passive mode the page never shows, and the first choice counts as not selected).
bool uninstalls_first(PreviousInstallation const& previous, bool first_choice_selected,
                      bool update_mode);

// The previous-installation page. Each time it is about to show it looks for an earlier
// installation again and is skipped without one; on Next it runs the earlier uninstaller when
// the choice asks for it, hiding the wizard meanwhile, and stays after a cancelled or failed run.
class PreviousPage final : public WizardPage {
  public:
    struct Actions {
        std::function<std::optional<PreviousInstallation>()> find;
        std::function<PreviousRemoval(PreviousInstallation const&)> remove;
    };

    PreviousPage(WizardFrame& frame, bool update_mode, Actions actions);

    GtkWidget* widget() const override { return m_widget; }
    PageHeader header() const override;
    bool enter() override;
    void shown() override;
    bool leave() override;

  private:
    WizardFrame& m_frame;
    bool m_update_mode;
    Actions m_actions;
    std::optional<PreviousInstallation> m_previous;
    std::optional<PreviousTexts> m_texts;
    // Whether the second choice was left selected, remembered for the run.
    bool m_second_selected = false;
    GtkWidget* m_widget;
    GtkWidget* m_text;
    GtkWidget* m_first;
    GtkWidget* m_second;
};

// The page's logic without the page, for passive runs: finds an earlier installation and
// uninstalls it first where that is the answer; a failure is reported in a message box over
// parent (which may be null) and the installation goes on.
void handle_previous_installation_passively(PreviousPage::Actions const& actions, bool update_mode,
                                            GtkWindow* parent);

} // namespace installer::wizard
