/*
 * Assembles the installer's wizard from its pages and runs it. InstallWizard owns the progress
 * wizard, the decoded picture and every page. Members are built in declaration order: m_wizard
 * exists before the pages that take its frame and units, and m_picture exists before the welcome
 * and finish pages that get its pixbuf. Each page is bound to a field of choices or setup, so what
 * the user picks lands in choices before the install run starts.
 */
#include "installer/wizard/install_wizard.h"

#include "installer/wizard/finish_page.h"
#include "installer/wizard/folder_page.h"
#include "installer/wizard/hotkey_page.h"
#include "installer/wizard/picture.h"
#include "installer/wizard/progress_wizard.h"
#include "installer/wizard/screenshots_page.h"
#include "installer/wizard/welcome_page.h"

#include "base/verify.h"

namespace installer::wizard {

namespace {

class InstallWizard {
  public:
    InstallWizard(InstallWizardSetup const& setup, InstallChoices& choices)
        : m_setup(setup), m_wizard({ .caption = "Установка Quillmark",
                                     .icon_png = setup.icon_png,
                                     .progress_texts = install_progress_texts(),
                                     .run = setup.install,
                                     .closes_by_itself = passive() }),
          m_picture(picture_from_png(setup.picture_png)), m_welcome(units(), m_picture.get()),
          m_previous(m_wizard.frame(), setup.update_mode, setup.previous),
          m_folder(m_wizard.frame(), choices.install_folder, setup.required_kilobytes,
                   setup.folders),
          m_hotkey(units(), choices.hand_over.hotkey),
          m_screenshots(m_wizard.frame(), choices.hand_over.screenshots_folder,
                        choices.hand_over.autostart, setup.folders),
          m_finish(units(), m_picture.get(),
                   { .start_program = setup.start_program,
                     .add_desktop_shortcut = setup.add_desktop_shortcut })
    {
        // The setup must not be a silent run.
        VERIFY(setup.kind != RunKind::Silent);
        // Passive runs add only the progress page, though every other page is still constructed.
        if (passive()) {
            m_wizard.add(m_wizard.progress_page());
            return;
        }
        // The order of this list is the order in which the pages appear.
        for (WizardPage* page : std::initializer_list<WizardPage*> {
                 &m_welcome, &m_previous, &m_folder, &m_hotkey, &m_screenshots,
                 &m_wizard.progress_page(), &m_finish })
            m_wizard.add(*page);
    }

    ExitCode run()
    {
        // Without pages the earlier installation is still looked at before the progress shows.
        if (passive())
            handle_previous_installation_passively(m_setup.previous, m_setup.update_mode, nullptr);
        return m_wizard.run();
    }

  private:
    bool passive() const { return m_setup.kind == RunKind::Passive; }
    // Valid from the start of the page members' construction, because m_wizard is declared before
    // them.
    DialogUnits const& units() { return m_wizard.frame().units(); }

    InstallWizardSetup const& m_setup;
    ProgressWizard m_wizard;
    PixbufPtr m_picture;
    WelcomePage m_welcome;
    PreviousPage m_previous;
    FolderPage m_folder;
    HotkeyPage m_hotkey;
    ScreenshotsPage m_screenshots;
    FinishPage m_finish;
};

} // namespace

ExitCode run_install_wizard(InstallWizardSetup const& setup, InstallChoices& choices)
{
    InstallWizard wizard(setup, choices);
    return wizard.run();
}

} // namespace installer::wizard
