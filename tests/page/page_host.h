#pragma once

#include "framework/json.h"

#include <functional>
#include <string>

namespace framework {
class Builder;
class Invocation;
struct EmbeddedPageTable;
} // namespace framework

namespace page_test {

// The program whose manifest builds the page's window.
enum class Program { Main, Setup };

// One run of a page: the pages served (the program's pages, each with a driver module script),
// the window of the program that shows it, its inner size, the scenario of the driver, and the
// answers of the commands that the page calls while it loads (each a list of {"ok": value},
// {"error": value} or {"hold": true}; a command without one answers null). Commands that the
// backend function handles (it returns true) never reach the script; the state records its
// commands look up are given to the builder by prepare.
struct PageRun {
    framework::EmbeddedPageTable const* pages = nullptr;
    Program program = Program::Main;
    std::string window_label; // "main" or "editor"
    int width = 0;
    int height = 0;
    std::string scenario = {}; // for a driver that runs one of several
    framework::Json answers = framework::Json::object();
    std::function<bool(framework::Invocation&)> backend = nullptr;
    // How long the driver may take to report.
    unsigned time_limit_seconds = 120;
    std::function<void(framework::Builder&)> prepare = nullptr;
    // The desktop's text scale (GDK_DPI_SCALE), which the driver also learns with the scenario.
    double text_scale = 1;
};

// Builds the program's window for the page, serves it with the driver, answers its commands
// (the backend function first, then the script) and runs until the driver reports. Ends the
// process: code 0 when no check failed, 1 with every failed check on standard error, 124 when the
// driver never reports.
[[noreturn]] void run_page(PageRun run);

} // namespace page_test
