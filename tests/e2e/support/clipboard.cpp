/*
 * Reads the CLIPBOARD selection by running xclip, so the result is what another X client would
 * receive.
 */
#include "tests/e2e/support/clipboard.h"

#include "tests/e2e/support/tool.h"

#include <sstream>

namespace e2e {

std::vector<std::string> clipboard_targets()
{
    std::vector<std::string> targets;
    auto run = run_tool({ "xclip", "-selection", "clipboard", "-t", "TARGETS", "-o" });
    // A nonzero exit, such as when nobody owns the selection, yields an empty list rather than a
    // test failure.
    if (run.status != 0)
        return targets;
    std::istringstream lines(run.output);
    // xclip prints one target per line, and blank lines are dropped.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            targets.push_back(line);
    return targets;
}

std::optional<std::string> clipboard_contents(std::string const& target)
{
    auto run = run_tool({ "xclip", "-selection", "clipboard", "-t", target, "-o" });
    if (run.status != 0)
        return std::nullopt;
    return run.output;
}

} // namespace e2e
