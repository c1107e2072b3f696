#pragma once

// Helpers for tests that run a real application on the test pages. Each scenario runs inside
// EXPECT_EXIT: the application ends the process, with code 0 once its checks have passed.

#include "framework/app.h"
#include "framework/core_access_grant.h"
#include "framework/ui_thread.h"

#include "embedded/framework_test_pages.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace framework_test {

inline framework::WindowDefinition hidden_window(std::string label, std::string url, int width,
                                                 int height)
{
    framework::WindowDefinition window;
    window.label = std::move(label);
    window.url = std::move(url);
    window.title = "test " + window.label;
    window.width = width;
    window.height = height;
    window.visible = false;
    window.decorations = false;
    window.resizable = false;
    return window;
}

// The test pages under a policy, the core grant in the windows "main" and "editor", and the
// probe plug-in's command "granted" in them too.
inline framework::Context test_context(std::vector<framework::WindowDefinition> windows)
{
    framework::Context context;
    context.identifier = "org.example.framework-test";
    context.package.product_name = "Framework test";
    context.package.version = "1.0.0";
    context.windows = std::move(windows);
    context.security_policy = "default-src 'self'; script-src 'self'; connect-src ipc: " +
                              std::string(framework::ipc_origin()) + "; object-src 'none'";
    context.pages = &framework_test::pages;
    std::array<std::string_view const, 2> labels { "editor", "main" };
    auto table = framework::core_default_access_table(labels);
    auto entries = table.allowed.at("plugin:window|start_dragging");
    table.allowed.emplace("plugin:probe|granted", entries);
    table.allowed.emplace("plugin:probe|unimplemented", entries);
    context.access = std::make_shared<framework::AccessTable const>(std::move(table));
    return context;
}

// Ends the process when a scenario waits too long, naming what it waited for.
inline void end_after_seconds(unsigned seconds, char const* waiting_for)
{
    g_timeout_add_seconds(
        seconds,
        [](gpointer what) -> gboolean {
            std::fprintf(stderr, "timed out waiting for %s\n", static_cast<char const*>(what));
            std::fflush(nullptr);
            std::_Exit(124);
        },
        const_cast<char*>(waiting_for));
}

// The checks of a scenario. Inside EXPECT_EXIT only the exit code and standard error reach the
// report, so each failed check is written there and the scenario ends with code 1.
class Checks {
  public:
    template <typename Actual, typename Expected>
    void equal(Actual const& actual, Expected const& expected, std::string_view what)
    {
        if (actual == expected)
            return;
        ++m_failures;
        std::fprintf(stderr, "check failed: %.*s\n  actual:   %s\n  expected: %s\n",
                     static_cast<int>(what.size()), what.data(),
                     testing::PrintToString(actual).c_str(),
                     testing::PrintToString(expected).c_str());
    }
    void that(bool condition, std::string_view what) { equal(condition, true, what); }
    int failures() const { return m_failures; }

  private:
    int m_failures = 0;
};

inline Checks checks;

// Builds the application and runs it; a failed build ends the process with code 2.
[[noreturn]] inline void run_app(framework::Builder& builder, framework::Context context)
{
    char program[] = "integration_framework";
    char* argv[] = { program, nullptr };
    auto app = builder.build(std::move(context), 1, argv);
    if (!app) {
        std::fprintf(stderr, "build failed: %s\n", app.error().c_str());
        std::_Exit(2);
    }
    (*app)->run();
    std::abort(); // run() never returns; the compiler does not see that through the virtual call.
}

// Ends the scenario: code 0 when every check passed.
inline void finish(framework::App& app)
{
    app.exit(checks.failures() == 0 ? 0 : 1);
}

// Runs xdotool with the arguments (one command line) on a worker, then, on the UI thread, checks
// that it succeeded and runs next.
inline void run_xdotool(framework::App& app, std::string arguments, framework::UiTask next)
{
    app.runtime().spawn([arguments = std::move(arguments), next = std::move(next)] mutable {
        auto status = std::system(("xdotool " + arguments).c_str());
        framework::post_to_ui(
            [arguments = std::move(arguments), status, next = std::move(next)] mutable {
                checks.equal(status, 0, "xdotool " + arguments);
                next();
            });
    });
}

// The top-level GTK window with this title, or null.
inline GtkWindow* find_gtk_window(std::string const& title)
{
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        if (auto const* own = gtk_window_get_title(window); own && title == own)
            found = window;
    }
    g_list_free(windows);
    return found;
}

} // namespace framework_test
