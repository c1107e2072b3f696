#pragma once

#include "installer/progress.h"
#include "installer/wizard/progress_page.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <thread>

namespace installer::wizard {

// An install or uninstall sequence, blocking, that reports through the sink (an abort's text
// included).
using ProgressRun = std::function<SequenceOutcome(ProgressSink&)>;

// Runs the work of a progress page on a thread of its own: the sink's calls reach the page on
// the UI thread, the questions come as message boxes over parent, and the outcome ends the page.
class ProgressWork {
  public:
    ProgressWork(ProgressPage& page, GtkWindow* parent, ProgressRun run);
    // Waits for a run that was started.
    ~ProgressWork();
    ProgressWork(ProgressWork const&) = delete;
    ProgressWork& operator=(ProgressWork const&) = delete;

    // Starts the run (once). Call on the UI thread.
    void start();

  private:
    class Relay;

    ProgressPage& m_page;
    GtkWindow* m_parent;
    ProgressRun m_run;
    std::unique_ptr<Relay> m_relay;
    std::jthread m_worker;
};

} // namespace installer::wizard
