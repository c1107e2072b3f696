/*
 * Reports an aborting text to the sink, skipping empty text, and returns an Aborted outcome.
 */
#include "installer/progress.h"

namespace installer {

SequenceOutcome abort_sequence(std::string text, ProgressSink& sink)
{
    if (!text.empty()) {
        sink.set_status(text);
        sink.add_detail(text);
    }
    return { .code = ExitCode::Aborted, .abort_text = std::move(text) };
}

} // namespace installer
