#pragma once

#include "framework/json.h"

#include <string>

namespace page_test {

// One run of a page: the window of the program that shows it, its inner size, the scenario of
// the test driver, and the answers of the commands that the page calls while it loads (each a
// list of {"ok": value}, {"error": value} or {"hold": true}; a command without one answers null).
struct PageRun {
    std::string window_label; // "main" or "editor"
    int width = 0;
    int height = 0;
    std::string scenario;
    framework::Json answers = framework::Json::object();
};

// Builds the program's window for the page, serves it with the test driver, answers its
// commands from the script and runs until the driver reports. Ends the process: code 0 when no
// check failed, 1 with every failed check on standard error, 124 when the driver never reports.
[[noreturn]] void run_page(PageRun run);

} // namespace page_test
