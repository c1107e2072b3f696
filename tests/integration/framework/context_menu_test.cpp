#include "input_steps.h"

#include <string>
#include <vector>

using framework_test::checks;
using framework_test::InputStep;

// Real input through the X server: neither a right-click nor the keyboard's menu keys open the
// engine's own menu over a window (back, forward, stop, reload; cut, copy, paste in a field),
// and the page gets every press, release and key as it would without them, its contextmenu
// event too.

namespace {

// In the window at (100, 100): the page's text from row 100 to 200, a text field below it.
std::vector<InputStep> const steps = {
    { "mousemove --sync 150 150 click 3", { "pointerdown 2", "contextmenu", "pointerup 2" } },
    { "mousemove --sync 150 220 click 3", { "pointerdown 2", "contextmenu", "pointerup 2" } },
    { "key Menu", { "keydown ContextMenu", "contextmenu" } },
    { "key shift+F10", { "keydown Shift", "keydown F10", "contextmenu" } },
    // After a menu, open or only counted as open, this press would be lost or read as a second
    // button held.
    { "mousemove --sync 150 150 click 1", { "pointerdown 0", "pointerup 0" } },
};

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

void run_context_menu_scenario()
{
    framework_test::run_input_steps({
        .page = "context_menu.html",
        .width = 300,
        .height = 200,
        .steps = steps,
        .prepare =
            [](framework::App&) {
                g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0,
                                           note_other_window, nullptr, nullptr);
            },
        .check_at_end =
            [] {
                checks.equal(other_windows, std::vector<std::string> {},
                             "the windows that came onto the screen over the page");
            },
    });
}

} // namespace

TEST(ContextMenu, NoPressOrKeyOpensTheEnginesMenuAndThePageGetsThemAll)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_context_menu_scenario(), testing::ExitedWithCode(0), "");
}
