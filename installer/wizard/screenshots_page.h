#pragma once

#include "installer/target_folders.h"
#include "installer/wizard/wizard_frame.h"
#include "installer/wizard/wizard_page.h"

#include <string>

namespace installer::wizard {

// The own page with the screenshots folder and the start-at-login check box. It is left only
// with a folder in the field that the run takes.
class ScreenshotsPage final : public WizardPage {
  public:
    // folder and autostart are read when the page shows and written when it is left. folders
    // must outlive the page.
    ScreenshotsPage(WizardFrame& frame, std::string& folder, bool& autostart,
                    TargetFolders const& folders);

    GtkWidget* widget() const override { return m_widget; }
    PageHeader header() const override;
    bool enter() override;
    void shown() override;
    bool leave() override;

  private:
    void browse();

    WizardFrame& m_frame;
    std::string& m_folder;
    bool& m_autostart;
    TargetFolders const& m_folders;
    GtkWidget* m_widget;
    GtkWidget* m_field;
    GtkWidget* m_autostart_box;
};

} // namespace installer::wizard
