#pragma once

#include "installer/target_folders.h"
#include "installer/wizard/wizard_frame.h"
#include "installer/wizard/wizard_page.h"

#include <cstdint>
#include <string>

namespace installer::wizard {

// The install folder page: the folder field with its browse button and the lines of the space
// the installation needs and the space the folder's file system has left. Next is available
// while the field holds an install folder that the run takes, with enough space.
class FolderPage final : public WizardPage {
  public:
    // folder is read when the page shows and written when it is left. required_kilobytes is the
    // space the installation needs. folders must outlive the page.
    FolderPage(WizardFrame& frame, std::string& folder, std::uint64_t required_kilobytes,
               TargetFolders const& folders);

    GtkWidget* widget() const override { return m_widget; }
    PageHeader header() const override;
    bool enter() override;
    void shown() override;
    bool leave() override;

  private:
    void browse();
    void update_space();

    WizardFrame& m_frame;
    std::string& m_folder;
    std::uint64_t m_required_kilobytes;
    TargetFolders const& m_folders;
    GtkWidget* m_widget;
    GtkWidget* m_field;
    GtkWidget* m_available;
};

} // namespace installer::wizard
