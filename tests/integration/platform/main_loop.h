/*
 * Runs an external program as a subprocess with its standard output piped, and waits for it by
 * iterating the main context, so the test process keeps answering that program's requests
 * meanwhile. An asynchronous communicate call fills a stack-local Outcome, which the waiting loop
 * polls. The run counts as succeeded only when the program exited normally with status 0.
 */
#pragma once

#include "tests/support/iterate_until.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace test {

struct ProgramRun {
    bool succeeded = false;
    std::string output;
};

// Runs a program to its end while the main context keeps serving this process's windows and
// selections; its standard output is collected. A run that outlives limit fails the test.
inline ProgramRun run_while_serving(std::vector<std::string> const& arguments,
                                    std::chrono::seconds limit = std::chrono::seconds(30))
{
    std::vector<char const*> argv;
    for (auto const& argument : arguments)
        argv.push_back(argument.c_str());
    // g_subprocess_newv takes a null-terminated argument vector.
    argv.push_back(nullptr);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GSubprocess) process =
        g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    if (!process) {
        ADD_FAILURE() << arguments[0] << ": " << error->message;
        return {};
    }
    struct Outcome {
        bool finished = false;
        GBytes* output = nullptr;
    } outcome;
    g_subprocess_communicate_async(
        process, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* outcome = static_cast<Outcome*>(data);
            g_subprocess_communicate_finish(G_SUBPROCESS(source), result, &outcome->output, nullptr,
                                            nullptr);
            outcome->finished = true;
        },
        &outcome);
    if (!iterate_until([&] { return outcome.finished; }, limit)) {
        ADD_FAILURE() << arguments[0] << " did not end within " << limit.count() << " s";
        g_subprocess_force_exit(process);
        // The callback still writes into the stack-local outcome, so the loop waits for it once
        // more after the kill.
        iterate_until([&] { return outcome.finished; }, std::chrono::seconds(10));
    }
    ProgramRun run;
    if (outcome.output) {
        gsize size = 0;
        auto const* bytes = static_cast<char const*>(g_bytes_get_data(outcome.output, &size));
        run.output.assign(bytes, size);
        g_bytes_unref(outcome.output);
    }
    // A program ended by a signal, such as the forced exit above, has not exited and so counts as
    // failed.
    run.succeeded =
        g_subprocess_get_if_exited(process) && g_subprocess_get_exit_status(process) == 0;
    return run;
}

} // namespace test
