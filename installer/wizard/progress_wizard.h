#pragma once

#include "installer/install_plan.h"
#include "installer/wizard/page_flow.h"
#include "installer/wizard/progress_page.h"
#include "installer/wizard/progress_work.h"
#include "installer/wizard/wizard_frame.h"

#include "base/release_with.h"

#include <glib.h>

#include <cstdint>
#include <span>
#include <string>

namespace installer::wizard {

// What the installer's and the uninstaller's wizards share: the window, the walk through the
// pages with the progress page among them, its run on a thread of its own, and the exit code
// the walk ends with. Cancel ends it as cancelled; Next on the progress page after an aborted
// run ends it as aborted; leaving the last page ends it as completed.
class ProgressWizard {
  public:
    struct Options {
        std::string caption;
        std::span<std::uint8_t const> icon_png;
        ProgressTexts progress_texts;
        ProgressRun run;
        // Whether the walk ends by itself once the run completed, with the progress page.
        bool closes_by_itself = false;
    };

    explicit ProgressWizard(Options options);
    ProgressWizard(ProgressWizard const&) = delete;
    ProgressWizard& operator=(ProgressWizard const&) = delete;

    WizardFrame& frame() { return m_frame; }
    ProgressPage& progress_page() { return m_progress; }

    // Adds a page after those added before; the progress page is added like the others.
    void add(WizardPage& page) { m_flow.add(page); }

    // Shows the first page and runs the main loop until the walk ends.
    ExitCode run();

  private:
    void end(ExitCode exit_code);
    void next();
    void finished(WorkOutcome outcome);

    bool m_closes_by_itself;
    OwnedBy<GMainLoop, g_main_loop_unref> m_loop;
    ExitCode m_exit_code = ExitCode::Cancelled;
    WizardFrame m_frame;
    ProgressPage m_progress;
    PageFlow m_flow;
    ProgressWork m_work;
};

} // namespace installer::wizard
