#include "test_app.h"

#include "framework/ui_thread.h"

using namespace framework;
using framework_test::checks;
using framework_test::finish;

// Real pointer events through the X server: a press on the drag region moves the undecorated
// window with the pointer (GDK moves it itself when no window manager runs); a click on a button
// inside the region stays the button's.

namespace {

App* application = nullptr;
// The clicks start once the page is ready and the window is shown, whichever comes last.
int waiting_for = 2;
// The drag starts once the click has been sent and the page has seen it.
bool click_sent = false;
int click_steps = 2;

bool pointer_grabbed()
{
    auto* display = gdk_display_get_default();
    auto* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    return gdk_display_device_is_grabbed(display, pointer);
}

// Checks every 20 ms until done() holds, then runs next; the scenario's time limit bounds it.
template <typename Done> void when(Done done, UiTask next)
{
    struct Wait {
        Done done;
        UiTask next;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        [](gpointer data) -> gboolean {
            auto& wait = *static_cast<Wait*>(data);
            if (!wait.done())
                return G_SOURCE_CONTINUE;
            wait.next();
            return G_SOURCE_REMOVE;
        },
        new Wait { std::move(done), std::move(next) },
        [](gpointer data) { delete static_cast<Wait*>(data); });
}

std::pair<int, int> window_position()
{
    gint x = 0, y = 0;
    gtk_window_get_position(framework_test::find_gtk_window("test main"), &x, &y);
    return { x, y };
}

void drag_header()
{
    framework_test::run_xdotool(*application, "mousemove --sync 150 120 mousedown 1", [] {
        when(pointer_grabbed, [] {
            framework_test::run_xdotool(*application, "mousemove --sync 250 170 mouseup 1", [] {
                when([] { return window_position() == std::pair(200, 150); },
                     [] { finish(*application); });
            });
        });
    });
}

void click_step_done()
{
    if (--click_steps > 0)
        return;
    checks.that(!pointer_grabbed(), "a click on the button started no window move");
    drag_header();
}

void click_button_when_ready()
{
    if (--waiting_for > 0)
        return;
    // The button sits at the right end of the header: x 100 + 300 - 10 - 20, y 100 + 30.
    click_sent = true;
    framework_test::run_xdotool(*application, "mousemove --sync 370 130 click 1",
                                [] { click_step_done(); });
}

bool handle_drag_page(Invocation& invocation)
{
    auto const& command = invocation.command();
    if (command == "ready") {
        invocation.resolve(nullptr);
        click_button_when_ready();
        return true;
    }
    // Only the click this scenario makes counts.
    if (command == "clicked" && click_sent) {
        invocation.resolve(nullptr);
        click_step_done();
        return true;
    }
    return false;
}

void run_drag_scenario()
{
    framework_test::end_after_seconds(60, "the window to follow the pointer to (200, 150)");
    auto main = framework_test::hidden_window("main", "drag.html", 300, 200);
    Builder builder;
    builder.invoke_handler(handle_drag_page).setup([](App& app) -> Result<> {
        application = &app;
        auto window = app.window("main");
        window->set_position(100, 100);
        window->show();
        click_button_when_ready();
        return {};
    });
    framework_test::run_app(builder, framework_test::test_context({ main }));
}

} // namespace

TEST(DragRegion, APressOnTheRegionMovesTheWindowAndControlsKeepTheirClicks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_drag_scenario(), testing::ExitedWithCode(0), "");
}
