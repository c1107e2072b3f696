#pragma once

#include "base/result.h"

#include <string>
#include <string_view>

namespace framework {

class App;
class Invocation;

// A named extension of the framework. Its page commands are called as
// "plugin:<name>|<command>" and pass the access check first.
class Plugin {
public:
    virtual ~Plugin() = default;

    virtual std::string_view name() const = 0;

    // Runs once while the application is built, on the UI thread, before any window exists.
    // An error fails the build with its text.
    virtual Result<> initialize(App&) { return {}; }

    // Runs once when the application ends through App::exit(), on the UI thread, before the
    // process ends (flush connections, release grabs).
    virtual void shutdown(App&) { }

    // A script injected into every page at document start after the framework's own page API,
    // or empty. Its SHA-256 belongs in the policy hashes of the page table.
    virtual std::string_view page_script() const { return {}; }

    // Handles one of its commands (the name after the "|"); false when it has no such command.
    virtual bool handle(std::string_view command, Invocation& invocation)
    {
        (void)command;
        (void)invocation;
        return false;
    }
};

// Names that belong to the framework's own command groups (those of the core grant) and cannot
// be taken by a plug-in.
bool is_reserved_plugin_name(std::string_view name);

}
