/*
 * Runs session tools under coreutils timeout, and can fail the test when one exits with a non-zero
 * status.
 */
#include "tests/e2e/support/tool.h"

#include "tests/support/run_command.h"

#include <gtest/gtest.h>

namespace e2e {

ToolRun run_tool(std::vector<std::string> const& argv, std::chrono::seconds limit)
{
    // timeout signals the tool after limit seconds and kills it five seconds later. With limit 20
    // s and argv {"xclip", "-o"}, the command run is "timeout --kill-after=5 20 xclip -o".
    std::vector<std::string> bounded { "timeout", "--kill-after=5", std::to_string(limit.count()) };
    bounded.insert(bounded.end(), argv.begin(), argv.end());
    ToolRun run;
    run.status = test::run_command(bounded, &run.output);
    return run;
}

bool run_tool_checked(std::vector<std::string> const& argv, std::chrono::seconds limit)
{
    auto run = run_tool(argv, limit);
    if (run.status == 0)
        return true;
    std::string command;
    for (auto const& argument : argv)
        command += (command.empty() ? "" : " ") + argument;
    ADD_FAILURE() << "\"" << command << "\" ended with status " << run.status
                  << (run.status == 124 ? " (stopped at the limit)" : "");
    return false;
}

} // namespace e2e
