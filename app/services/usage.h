#pragma once

#include <string>

namespace framework {
class App;
}

namespace quillmark::services {

// While usage statistics are on, starts send_usage for the event ("active", "capture") on the
// run time's blocking pool and returns at once; otherwise does nothing. The caller holds no lock
// of the State.
void report_usage(framework::App& app, std::string event);

// Sends one usage report if statistics are still on: settles the installation identifier (once
// per run, under its lock), then posts the event with a new event id and the program's version
// to the usage server. Every failure ends the report silently.
void send_usage(framework::App& app, std::string const& event);

} // namespace quillmark::services
