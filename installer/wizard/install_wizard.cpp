#include "installer/wizard/install_wizard.h"

#include "installer/wizard/finish_page.h"
#include "installer/wizard/folder_page.h"
#include "installer/wizard/hotkey_page.h"
#include "installer/wizard/page_flow.h"
#include "installer/wizard/picture.h"
#include "installer/wizard/screenshots_page.h"
#include "installer/wizard/welcome_page.h"
#include "installer/wizard/wizard_run.h"

#include "base/verify.h"

namespace installer::wizard {

namespace {

class InstallWizard {
  public:
    InstallWizard(InstallWizardSetup const& setup, InstallChoices& choices)
        : m_setup(setup), m_frame("Установка Quillmark", setup.icon_png,
                                  { .back = [this] { m_flow.back(); },
                                    .next = [this] { next(); },
                                    .cancel = [this] { m_run.end(ExitCode::Cancelled); } }),
          m_picture(picture_from_png(setup.picture_png)),
          m_welcome(m_frame.units(), m_picture.get()),
          m_previous(m_frame, setup.update_mode, setup.previous),
          m_folder(m_frame, choices.install_folder, setup.required_kilobytes),
          m_hotkey(m_frame.units(), choices.hand_over.hotkey),
          m_screenshots(m_frame, choices.hand_over.screenshots_folder, choices.hand_over.autostart),
          m_progress(
              m_frame.units(), install_progress_texts(), [this] { m_work.start(); },
              [this](WorkOutcome outcome) { finished(outcome); }),
          m_finish(m_frame.units(), m_picture.get(),
                   { .start_program = setup.start_program,
                     .add_desktop_shortcut = setup.add_desktop_shortcut }),
          m_flow(m_frame, [this] { m_run.end(ExitCode::Completed); }),
          m_work(m_progress, m_frame.window(), setup.install)
    {
        VERIFY(setup.kind != RunKind::Silent);
        if (passive()) {
            m_flow.add(m_progress);
            return;
        }
        for (WizardPage* page :
             std::initializer_list<WizardPage*> { &m_welcome, &m_previous, &m_folder, &m_hotkey,
                                                  &m_screenshots, &m_progress, &m_finish })
            m_flow.add(*page);
    }

    ExitCode run()
    {
        // Without pages the earlier installation is still looked at before the progress shows.
        if (passive())
            handle_previous_installation_passively(m_setup.previous, m_setup.update_mode, nullptr);
        m_flow.start();
        return m_run.run();
    }

  private:
    bool passive() const { return m_setup.kind == RunKind::Passive; }

    void next()
    {
        if (m_flow.current() == &m_progress && m_progress.outcome() == WorkOutcome::Aborted) {
            m_run.end(ExitCode::Aborted);
            return;
        }
        m_flow.next();
    }

    void finished(WorkOutcome outcome)
    {
        if (passive() && outcome == WorkOutcome::Completed) {
            m_run.end(ExitCode::Completed);
            return;
        }
        m_flow.refresh();
    }

    InstallWizardSetup const& m_setup;
    WizardRun m_run;
    WizardFrame m_frame;
    PixbufPtr m_picture;
    WelcomePage m_welcome;
    PreviousPage m_previous;
    FolderPage m_folder;
    HotkeyPage m_hotkey;
    ScreenshotsPage m_screenshots;
    ProgressPage m_progress;
    FinishPage m_finish;
    PageFlow m_flow;
    ProgressWork m_work;
};

} // namespace

ExitCode run_install_wizard(InstallWizardSetup const& setup, InstallChoices& choices)
{
    InstallWizard wizard(setup, choices);
    return wizard.run();
}

} // namespace installer::wizard
