#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

struct ToolRun {
    // The exit status; 124 when it was stopped at the limit, -1 when it could not run.
    int status = -1;
    std::string output; // its standard output, bytes as they came
};

// Runs a tool of the test session (xdotool, xclip, ImageMagick) found in PATH, its standard
// input empty, stopped when it runs longer than limit.
ToolRun run_tool(std::vector<std::string> const& argv, std::chrono::seconds limit = 20s);

// The same, failing the test with the command and its status unless it exits 0; whether it did.
bool run_tool_checked(std::vector<std::string> const& argv, std::chrono::seconds limit = 20s);

} // namespace e2e
