/*
 * Ties the frame, the page flow, the progress page and the worker into one wizard. The frame's
 * buttons drive the flow, the progress page's first show starts the work, and the work's end
 * either closes the wizard or refreshes the flow. run blocks in a main loop that end quits.
 */
#include "installer/wizard/progress_wizard.h"

namespace installer::wizard {

// Members are built in declaration order, which this needs: m_progress uses m_frame, and m_work
// uses m_progress and the frame's window.
ProgressWizard::ProgressWizard(Options options)
    : m_closes_by_itself(options.closes_by_itself), m_loop(g_main_loop_new(nullptr, FALSE)),
      m_frame(options.caption, options.icon_png,
              { .back = [this] { m_flow.back(); },
                .next = [this] { next(); },
                .cancel = [this] { end(ExitCode::Cancelled); } }),
      m_progress(
          m_frame.units(), std::move(options.progress_texts), [this] { m_work.start(); },
          [this](WorkOutcome outcome) { finished(outcome); }),
      m_flow(m_frame, [this] { end(ExitCode::Completed); }),
      m_work(m_progress, m_frame.window(), std::move(options.run))
{
}

ExitCode ProgressWizard::run()
{
    m_flow.start();
    g_main_loop_run(m_loop.get());
    return m_exit_code;
}

void ProgressWizard::end(ExitCode exit_code)
{
    m_exit_code = exit_code;
    g_main_loop_quit(m_loop.get());
}

void ProgressWizard::next()
{
    if (m_flow.current() == &m_progress && m_progress.outcome() == WorkOutcome::Aborted) {
        end(ExitCode::Aborted);
        return;
    }
    m_flow.next();
}

void ProgressWizard::finished(WorkOutcome outcome)
{
    if (m_closes_by_itself && outcome == WorkOutcome::Completed) {
        end(ExitCode::Completed);
        return;
    }
    m_flow.refresh();
}

} // namespace installer::wizard
