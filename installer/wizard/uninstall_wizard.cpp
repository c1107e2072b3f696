#include "installer/wizard/uninstall_wizard.h"

#include "installer/wizard/page_flow.h"
#include "installer/wizard/uninstall_confirm_page.h"
#include "installer/wizard/wizard_run.h"

#include "base/verify.h"

namespace installer::wizard {

namespace {

class UninstallWizard {
  public:
    UninstallWizard(UninstallWizardSetup const& setup, UninstallChoices& choices)
        : m_setup(setup), m_choices(choices),
          m_frame("Удаление Quillmark", setup.icon_png,
                  { .back = [this] { m_flow.back(); },
                    .next = [this] { next(); },
                    .cancel = [this] { m_run.end(ExitCode::Cancelled); } }),
          m_confirm(m_frame.units(), setup.install_folder, choices.delete_data),
          m_progress(
              m_frame.units(), uninstall_progress_texts(), [this] { m_work.start(); },
              [this](WorkOutcome outcome) { finished(outcome); }),
          m_flow(m_frame, [this] { m_run.end(ExitCode::Completed); }),
          m_work(m_progress, m_frame.window(),
                 [this](ProgressSink& sink) { return m_setup.uninstall(sink, m_choices); })
    {
        VERIFY(setup.kind != RunKind::Silent);
        if (setup.kind == RunKind::Interactive)
            m_flow.add(m_confirm);
        m_flow.add(m_progress);
    }

    ExitCode run()
    {
        m_flow.start();
        return m_run.run();
    }

  private:
    void next()
    {
        if (m_flow.current() == &m_progress && m_progress.is_finished()) {
            m_run.end(m_progress.outcome() == WorkOutcome::Completed ? ExitCode::Completed
                                                                     : ExitCode::Aborted);
            return;
        }
        m_flow.next();
    }

    void finished(WorkOutcome outcome)
    {
        if (m_setup.kind == RunKind::Passive && outcome == WorkOutcome::Completed) {
            m_run.end(ExitCode::Completed);
            return;
        }
        m_flow.refresh();
    }

    UninstallWizardSetup const& m_setup;
    UninstallChoices& m_choices;
    WizardRun m_run;
    WizardFrame m_frame;
    UninstallConfirmPage m_confirm;
    ProgressPage m_progress;
    PageFlow m_flow;
    ProgressWork m_work;
};

} // namespace

ExitCode run_uninstall_wizard(UninstallWizardSetup const& setup, UninstallChoices& choices)
{
    UninstallWizard wizard(setup, choices);
    return wizard.run();
}

} // namespace installer::wizard
