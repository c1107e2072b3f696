#pragma once

#include "installer/install_plan.h"

#include "base/release_with.h"

#include <glib.h>

namespace installer::wizard {

// The main loop of one wizard run and the exit code it ends with.
class WizardRun {
  public:
    WizardRun() : m_loop(g_main_loop_new(nullptr, FALSE)) {}

    // Runs the loop until end() and gives its exit code.
    ExitCode run()
    {
        g_main_loop_run(m_loop.get());
        return m_exit_code;
    }
    void end(ExitCode exit_code)
    {
        m_exit_code = exit_code;
        g_main_loop_quit(m_loop.get());
    }

  private:
    OwnedBy<GMainLoop, g_main_loop_unref> m_loop;
    ExitCode m_exit_code = ExitCode::Cancelled;
};

} // namespace installer::wizard
