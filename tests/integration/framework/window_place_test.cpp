// Where a window lies after it changes size: on a monitor without a window manager (the work area
// is then the monitor), and under one with a panel and a frame.
#include "test_app.h"

#include "tests/e2e/support/monitor.h"
#include "tests/e2e/support/panel.h"
#include "tests/e2e/support/window_manager.h"

#include "framework/ui_thread.h"

#include <gdk/gdk.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

using namespace framework;
using framework_test::checks;
using framework_test::finish;
using framework_test::hidden_window;
using framework_test::test_context;

namespace {

// A window as the X server has it: whether it is mapped, its frame's rectangle (the window's own
// without a window manager), and its inside's size.
struct Seen {
    bool mapped = false;
    GdkRectangle frame {};
    int width = 0;
    int height = 0;
};

std::ostream& operator<<(std::ostream& out, Seen const& seen)
{
    return out << (seen.mapped ? "mapped" : "unmapped") << ", frame " << seen.frame.width << "x"
               << seen.frame.height << "+" << seen.frame.x << "+" << seen.frame.y << ", inside "
               << seen.width << "x" << seen.height;
}

Seen seen(std::string const& label)
{
    auto* window = GTK_WIDGET(framework_test::find_gtk_window("test " + label));
    auto* gdk_window = gtk_widget_get_window(window);
    Seen seen;
    seen.mapped = gtk_widget_get_mapped(window) &&
                  !(gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_WITHDRAWN);
    gdk_window_get_frame_extents(gdk_window, &seen.frame);
    gdk_window_get_geometry(gdk_window, nullptr, nullptr, &seen.width, &seen.height);
    return seen;
}

// A frame at x, y of a window whose inside is width × height, without a window manager.
bool is_at(Seen const& seen, int x, int y, int width, int height)
{
    return seen.mapped && seen.frame.x == x && seen.frame.y == y && seen.frame.width == width &&
           seen.frame.height == height && seen.width == width && seen.height == height;
}

bool is_hidden_with_size(Seen const& seen, int width, int height)
{
    return !seen.mapped && seen.width == width && seen.height == height;
}

// As the desktop's settings manager tells the screen's font resolution.
void tell_resolution(double dpi)
{
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", static_cast<int>(dpi * 1024), nullptr);
}

// What a step does, and what the window it watches then comes to (a bounded poll).
struct Step {
    char const* what;
    std::function<void(App&)> act;
    char const* window;
    bool (*reached)(Seen const&);
};

// What a scenario started on the desktop. The scenario's process ends without running
// destructors, so it gives these back itself before it ends: a window manager left running
// would also keep the test's report pipe open.
std::optional<e2e::WindowManager> s_manager;
std::optional<e2e::Panel> s_panel;
std::optional<e2e::ScopedMonitor> s_monitor;

void give_back()
{
    s_panel.reset();
    s_manager.reset();
    s_monitor.reset();
}

void end_scenario(App& app)
{
    give_back();
    finish(app);
}

// Polls of 20 ms each: 10 s for a step.
constexpr int polls_per_step = 500;

void run_step(App& app, std::shared_ptr<std::vector<Step> const> steps, std::size_t next,
              int polls_left);

void poll_step(App& app, std::shared_ptr<std::vector<Step> const> steps, std::size_t step,
               int polls_left)
{
    auto const& current = (*steps)[step];
    auto now = seen(current.window);
    if (current.reached(now)) {
        run_step(app, steps, step + 1, polls_per_step);
        return;
    }
    if (polls_left == 0) {
        checks.that(false,
                    std::string(current.what) + ": the window is " + testing::PrintToString(now));
        end_scenario(app);
        return;
    }
    auto poll = [&app, steps, step, polls_left] { poll_step(app, steps, step, polls_left - 1); };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        [](gpointer data) -> gboolean {
            (*static_cast<UiTask*>(data))();
            return G_SOURCE_REMOVE;
        },
        new UiTask(std::move(poll)), [](gpointer data) { delete static_cast<UiTask*>(data); });
}

void run_step(App& app, std::shared_ptr<std::vector<Step> const> steps, std::size_t next,
              int polls_left)
{
    if (next == steps->size()) {
        end_scenario(app);
        return;
    }
    (*steps)[next].act(app);
    poll_step(app, std::move(steps), next, polls_left);
}

// Runs the steps once the page of "main" has loaded, with the windows hidden at first.
[[noreturn]] void run_steps(std::vector<WindowDefinition> windows, std::vector<Step> steps)
{
    g_timeout_add_seconds(
        90,
        [](gpointer) -> gboolean {
            std::fprintf(stderr, "timed out waiting for the windows' places\n");
            give_back();
            std::fflush(nullptr);
            std::_Exit(124);
        },
        nullptr);
    static std::shared_ptr<std::vector<Step> const> s_steps;
    s_steps = std::make_shared<std::vector<Step> const>(std::move(steps));
    Builder builder;
    builder.invoke_handler([](Invocation& invocation) {
        if (invocation.command() != "listening")
            return false;
        invocation.resolve(nullptr);
        if (invocation.window_label() == "main")
            run_step(invocation.app(), s_steps, 0, polls_per_step);
        return true;
    });
    framework_test::run_app(builder, test_context(std::move(windows)));
}

std::function<void(App&)> show(char const* label)
{
    return [label](App& app) { app.window(label)->show(); };
}
std::function<void(App&)> move_to(char const* label, int x, int y)
{
    return [label, x, y](App& app) { app.window(label)->set_position(x, y); };
}
std::function<void(App&)> resolution(double dpi)
{
    return [dpi](App&) { tell_resolution(dpi); };
}
std::function<void(App&)> size_to(char const* label, int width, int height)
{
    return [label, width, height](App& app) { app.window(label)->set_size(width, height); };
}
std::function<void(App&)> hide(char const* label)
{
    return [label](App& app) { app.window(label)->hide(); };
}
// Hides the window, then tells the screen another resolution.
std::function<void(App&)> grow_hidden(char const* label, double dpi)
{
    return [label, dpi](App& app) {
        app.window(label)->hide();
        tell_resolution(dpi);
    };
}

// A monitor of 1000 × 800 at 600, 200, inside a larger screen: pixels beyond it show nowhere.
// No window manager, so its work area is the whole monitor.
[[noreturn]] void run_monitor_scenario()
{
    s_monitor.emplace("part", "1000/265x800/212+600+200", "screen");
    if (!s_monitor->is_set()) {
        std::fprintf(stderr, "the monitor could not be set\n");
        std::_Exit(3);
    }
    auto editor = hidden_window("editor", "listen.html", 800, 600);
    editor.page_scale = PageScale::ScreenPixels;
    std::vector<Step> steps = {
        { "shown", show("main"), "main", [](Seen const& s) { return s.mapped; } },
        { "placed low on the right", move_to("main", 1100, 450), "main",
          [](Seen const& s) { return is_at(s, 1100, 450, 440, 465); } },
        { "grown with the text: within the monitor", resolution(144), "main",
          [](Seen const& s) { return is_at(s, 940, 302, 660, 698); } },
        { "shrunk: where it is", resolution(96), "main",
          [](Seen const& s) { return is_at(s, 940, 302, 440, 465); } },
        { "placed where it fits grown", move_to("main", 700, 250), "main",
          [](Seen const& s) { return is_at(s, 700, 250, 440, 465); } },
        { "grown: where it is", resolution(144), "main",
          [](Seen const& s) { return is_at(s, 700, 250, 660, 698); } },
        { "shrunk again", resolution(96), "main",
          [](Seen const& s) { return is_at(s, 700, 250, 440, 465); } },
        { "placed low on the right again", move_to("main", 1100, 450), "main",
          [](Seen const& s) { return is_at(s, 1100, 450, 440, 465); } },
        { "a larger page: within the monitor", size_to("main", 500, 600), "main",
          [](Seen const& s) { return is_at(s, 1100, 400, 500, 600); } },
        { "a page larger than the monitor: at its top-left", size_to("main", 1000, 900), "main",
          [](Seen const& s) { return is_at(s, 600, 200, 1000, 900); } },
        { "the page's own size again: where it is", size_to("main", 440, 465), "main",
          [](Seen const& s) { return is_at(s, 600, 200, 440, 465); } },
        { "placed beside the monitor", move_to("main", 50, 100), "main",
          [](Seen const& s) { return is_at(s, 50, 100, 440, 465); } },
        { "grown: onto the monitor", resolution(144), "main",
          [](Seen const& s) { return is_at(s, 600, 200, 660, 698); } },
        { "shrunk once more", resolution(96), "main",
          [](Seen const& s) { return is_at(s, 600, 200, 440, 465); } },
        { "placed low on the right once more", move_to("main", 1100, 450), "main",
          [](Seen const& s) { return is_at(s, 1100, 450, 440, 465); } },
        { "grown while hidden", grow_hidden("main", 144), "main",
          [](Seen const& s) { return is_hidden_with_size(s, 660, 698); } },
        { "shown again: where it was, within the monitor", show("main"), "main",
          [](Seen const& s) { return is_at(s, 940, 302, 660, 698); } },
        // A page of screen pixels over the whole screen (a capture editor) is where it was put.
        { "a window over the whole screen",
          [](App& app) {
              auto editor = app.window("editor");
              editor->set_position(0, 0);
              editor->set_size(1920, 1080);
              editor->show();
          },
          "editor", [](Seen const& s) { return is_at(s, 0, 0, 1920, 1080); } },
        { "over the screen at another resolution", resolution(96), "editor",
          [](Seen const& s) { return is_at(s, 0, 0, 1920, 1080); } },
    };
    run_steps({ hidden_window("main", "listen.html", 440, 465), editor }, std::move(steps));
}

// The inside of the frame s at width × height, its frame's left at x and its foot at the work
// area's (the screen less a panel of 40 pixels).
bool is_on_the_panel(Seen const& s, int x, int width, int height)
{
    return s.mapped && s.width == width && s.height == height && s.frame.x == x &&
           s.frame.y + s.frame.height == 1080 - 40;
}

// A window with a frame of the window manager's, on a screen whose panel takes its foot.
[[noreturn]] void run_window_manager_scenario(e2e::WindowManagerKind kind)
{
    s_manager.emplace(kind);
    if (s_manager->is_running())
        s_panel.emplace(40);
    if (!s_panel || !s_panel->is_ready()) {
        give_back();
        std::fprintf(stderr, "the window manager or its panel did not start\n");
        std::_Exit(3);
    }
    auto framed = hidden_window("main", "listen.html", 440, 465);
    framed.decorations = true;
    // Where the grown window's frame came to rest, for the steps after.
    static int s_rested_y = 0;
    std::vector<Step> steps = {
        { "shown", show("main"), "main", [](Seen const& s) { return s.mapped; } },
        { "placed low", move_to("main", 100, 500), "main",
          [](Seen const& s) { return s.mapped && s.frame.x == 100 && s.frame.y == 500; } },
        { "grown with the text: its frame on the panel", resolution(144), "main",
          [](Seen const& s) {
              bool rested = is_on_the_panel(s, 100, 660, 698);
              if (rested)
                  s_rested_y = s.frame.y;
              return rested;
          } },
        { "shrunk: where it is", resolution(96), "main",
          [](Seen const& s) {
              return s.mapped && s.width == 440 && s.frame.x == 100 && s.frame.y == s_rested_y;
          } },
        { "hidden", hide("main"), "main",
          [](Seen const& s) { return is_hidden_with_size(s, 440, 465); } },
        { "shown again: where it was", show("main"), "main",
          [](Seen const& s) {
              return s.mapped && s.width == 440 && s.frame.x == 100 && s.frame.y == s_rested_y;
          } },
        { "placed low again", move_to("main", 100, 500), "main",
          [](Seen const& s) { return s.mapped && s.frame.x == 100 && s.frame.y == 500; } },
        { "grown while hidden", grow_hidden("main", 144), "main",
          [](Seen const& s) { return is_hidden_with_size(s, 660, 698); } },
        { "shown again: its frame on the panel", show("main"), "main",
          [](Seen const& s) { return is_on_the_panel(s, 100, 660, 698); } },
    };
    run_steps({ framed }, std::move(steps));
}

} // namespace

TEST(Window, AGrowingWindowLiesWithinItsMonitor)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_monitor_scenario(), testing::ExitedWithCode(0), "");
}

TEST(Window, UnderAWindowManagerAGrowingWindowsFrameLiesWithinTheWorkArea)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using enum e2e::WindowManagerKind;
    for (auto kind : { Jwm, Metacity, Xfwm4, Openbox }) {
        SCOPED_TRACE(e2e::name_of(kind));
        EXPECT_EXIT(run_window_manager_scenario(kind), testing::ExitedWithCode(0), "");
    }
}
