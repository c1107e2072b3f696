#pragma once

#include "installer/install_plan.h"

#include <string>

namespace installer {

// The answer to a file that cannot be opened for writing.
enum class FileErrorAnswer {
    // Stop the install ("Прервать").
    Abort,
    // Try the same file again ("Повтор").
    Retry,
    // Skip the file and go on ("Пропуск").
    Ignore,
};

// Where an install or uninstall sequence reports what it does, and asks its two questions. The
// wizard's progress page implements it; silent runs use one that shows nothing and takes the
// default answers.
//
// A sequence runs on a thread of its own and calls the members from that thread, one call at a
// time; each returns once the page has taken it, a question once the user has answered.
class ProgressSink {
  public:
    virtual ~ProgressSink() = default;

    // The status line above the progress bar, e.g. "Установка WebKitGTK...".
    virtual void set_status(std::string const& text) = 0;

    // One more line in the details list.
    virtual void add_detail(std::string const& text) = 0;

    // The share of the work done, from 0 to 1.
    virtual void set_progress(double fraction) = 0;

    // An OK/Cancel question (the running-program question, interactive runs only); whether OK
    // was chosen.
    virtual bool ask_ok_cancel(std::string const& question) = 0;

    // The stop-icon question with "Прервать", "Повтор" and "Пропуск" for a file that cannot be
    // written. Silent runs answer Ignore without asking.
    virtual FileErrorAnswer ask_file_error(std::string const& text) = 0;
};

// Ends a sequence with an abort: the text (when there is one) as the status line and in the
// details list, then the outcome with exit code 2 that carries it.
SequenceOutcome abort_sequence(std::string text, ProgressSink& sink);

} // namespace installer
