#include "test_app.h"

#include "framework/ui_thread.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

using namespace framework;
using framework_test::checks;

// Real input through the X server: neither a right-click nor the keyboard's menu keys open the
// engine's own menu over a window (back, forward, stop, reload; cut, copy, paste in a field),
// and the page gets every press, release and key as it would without them, its contextmenu
// event too.

namespace {

struct Step {
    char const* input;                // xdotool's arguments
    std::vector<std::string> reports; // what the page reports of it, in order
};

// In the window at (100, 100): the page's text from row 100 to 200, a text field below it.
std::vector<Step> const steps = {
    { "mousemove --sync 150 150 click 3", { "pointerdown 2", "contextmenu", "pointerup 2" } },
    { "mousemove --sync 150 220 click 3", { "pointerdown 2", "contextmenu", "pointerup 2" } },
    { "key Menu", { "keydown ContextMenu", "contextmenu" } },
    { "key shift+F10", { "keydown Shift", "keydown F10", "contextmenu" } },
    // After a menu, open or only counted as open, this press would be lost or read as a second
    // button held.
    { "mousemove --sync 150 150 click 1", { "pointerdown 0", "pointerup 0" } },
};

App* application = nullptr;
std::size_t step = 0;
bool input_sent = false;
std::vector<std::string> reports;
std::size_t reports_before_step = 0;
// The windows of the process other than the test's that came onto the screen.
std::vector<std::string> other_windows;

gboolean note_other_window(GSignalInvocationHint*, guint, GValue const* values, gpointer)
{
    auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
    if (!GTK_IS_WINDOW(widget) ||
        g_strcmp0(gtk_window_get_title(GTK_WINDOW(widget)), "test main") == 0)
        return TRUE;
    auto* child = gtk_bin_get_child(GTK_BIN(widget));
    other_windows.push_back(std::string(G_OBJECT_TYPE_NAME(widget)) + " holding " +
                            (child ? G_OBJECT_TYPE_NAME(child) : "nothing"));
    return TRUE;
}

void finish_scenario()
{
    std::vector<std::string> expected;
    for (auto const& each : steps)
        expected.insert(expected.end(), each.reports.begin(), each.reports.end());
    checks.equal(reports, expected, "what the page got");
    checks.equal(other_windows, std::vector<std::string> {},
                 "the windows that came onto the screen over the page");
    framework_test::finish(*application);
}

void start_step();

// A step ends once its input has been sent and the page has reported its last part.
void end_step_when_done()
{
    auto const& last = steps[step].reports.back();
    if (!input_sent ||
        std::find(reports.begin() + reports_before_step, reports.end(), last) == reports.end())
        return;
    if (++step == steps.size())
        return finish_scenario();
    start_step();
}

void start_step()
{
    input_sent = false;
    reports_before_step = reports.size();
    // Shown when the scenario times out: where it waited.
    std::fprintf(stderr, "xdotool %s, waiting for \"%s\"\n", steps[step].input,
                 steps[step].reports.back().c_str());
    framework_test::run_xdotool(*application, steps[step].input, [] {
        input_sent = true;
        end_step_when_done();
    });
}

bool handle_page(Invocation& invocation)
{
    auto const& command = invocation.command();
    if (command == "ready") {
        invocation.resolve(nullptr);
        // The input starts once the window is on the screen.
        framework_test::run_xdotool(
            *application, "search --sync --onlyvisible --name '^test main$'", [] { start_step(); });
        return true;
    }
    if (command != "seen")
        return false;
    reports.push_back(invocation.payload().value("what", ""));
    invocation.resolve(nullptr);
    std::fprintf(stderr, "the page got %s\n", reports.back().c_str());
    if (step < steps.size())
        end_step_when_done();
    return true;
}

void run_context_menu_scenario()
{
    framework_test::end_after_seconds(60, "the page to get every press, release and key in turn");
    Builder builder;
    builder.invoke_handler(handle_page).setup([](App& app) -> Result<> {
        application = &app;
        g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, note_other_window,
                                   nullptr, nullptr);
        auto window = app.window("main");
        window->set_position(100, 100);
        window->show();
        return {};
    });
    framework_test::run_app(builder, framework_test::test_context({ framework_test::hidden_window(
                                         "main", "context_menu.html", 300, 200) }));
}

} // namespace

TEST(ContextMenu, NoPressOrKeyOpensTheEnginesMenuAndThePageGetsThemAll)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_context_menu_scenario(), testing::ExitedWithCode(0), "");
}
