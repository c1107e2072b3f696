#include "test_app.h"

#include "framework/ui_thread.h"

using namespace framework;
using framework_test::checks;
using framework_test::finish;
using framework_test::hidden_window;
using framework_test::test_context;

namespace {

// The close request of the window manager: GTK sends the window a delete event.
void request_close(Window& window)
{
    auto* gtk_window = framework_test::find_gtk_window("test " + window.label());
    checks.that(gtk_window != nullptr, "the window's GTK window");
    if (gtk_window)
        gtk_window_close(gtk_window);
}

// Answers the listen page's start-up report; a page event it reports runs then.
bool on_listen_page(Invocation& invocation,
                    void (*on_event)(App&, std::string const& window, Json const& event))
{
    auto const& command = invocation.command();
    if (command != "listening" && command != "got")
        return false;
    auto payload = invocation.payload();
    auto window = invocation.window_label();
    invocation.resolve(nullptr);
    if (command == "got")
        on_event(invocation.app(), window, payload);
    return true;
}

void run_close_scenario()
{
    framework_test::end_after_seconds(60, "both close requests");
    static App* application = nullptr;
    static int requests = 0;
    Builder builder;
    builder
        .on_window_event([](App&, Window& window, WindowEvent const& event) {
            if (event.kind != WindowEvent::Kind::CloseRequested)
                return;
            checks.that(event.close_request != nullptr, "a close request to answer");
            // The first request is refused, the second let through.
            if (++requests == 1)
                event.close_request->prevent_close();
            defer_to_ui([&window] {
                if (requests == 1) {
                    checks.that(window.is_visible(), "a prevented close keeps the window");
                    request_close(window);
                    return;
                }
                checks.that(!window.is_visible(), "a close that nobody prevents hides the window");
                checks.that(application->window("main") != nullptr,
                            "the closed window still exists");
                finish(*application);
            });
        })
        .invoke_handler([](Invocation& invocation) {
            return on_listen_page(invocation, [](App& app, std::string const&, Json const&) {
                auto window = app.window("main");
                checks.that(window->is_visible(), "the shown window");
                request_close(*window);
            });
        })
        .setup([](App& app) -> Result<> {
            application = &app;
            app.window("main")->show();
            app.emit("ping", nullptr);
            return {};
        });
    framework_test::run_app(builder,
                            test_context({ hidden_window("main", "listen.html", 300, 200) }));
}

// A window that shows while the program starts: at that moment its page has loaded.
gboolean check_page_loaded_on_map(GSignalInvocationHint*, guint, GValue const* values, gpointer)
{
    auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
    if (!GTK_IS_WINDOW(widget) ||
        g_strcmp0(gtk_window_get_title(GTK_WINDOW(widget)), "test main") != 0)
        return TRUE;
    gboolean loading = TRUE;
    g_autofree char* uri = nullptr;
    g_object_get(gtk_bin_get_child(GTK_BIN(widget)), "is-loading", &loading, "uri", &uri, nullptr);
    checks.that(!loading && uri && g_str_has_suffix(uri, "listen.html"),
                "the page has loaded when its window shows");
    return TRUE;
}

// The setup hook runs before any page; a window it shows waits for the pages, and its events
// reach them in the order they were sent.
void run_startup_order_scenario()
{
    framework_test::end_after_seconds(60, "the setup hook's events in the pages");
    static bool setup_done = false;
    static std::vector<Json> events;
    Builder builder;
    builder
        .invoke_handler([](Invocation& invocation) {
            checks.that(setup_done, "the setup hook ran before the page's first call");
            return on_listen_page(invocation, [](App& app, std::string const& window,
                                                 Json const& event) {
                if (window != "main")
                    return;
                events.push_back(event["payload"]);
                if (events.size() < 2)
                    return;
                checks.equal(events, std::vector<Json> { Json("первое"), Json("второе") },
                             "the setup hook's events in the page");
                checks.that(app.window("main")->is_visible(), "the window the setup hook showed");
                finish(app);
            });
        })
        .setup([](App& app) -> Result<> {
            g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0,
                                       check_page_loaded_on_map, nullptr, nullptr);
            auto window = app.window("main");
            app.emit("ping", "первое");
            window->show();
            checks.that(!window->is_visible(), "a window shown before its page has loaded");
            app.emit("ping", "второе");
            setup_done = true;
            return {};
        });
    framework_test::run_app(builder,
                            test_context({ hidden_window("main", "listen.html", 300, 200),
                                           hidden_window("editor", "listen.html", 300, 200) }));
}

// The page reports its viewport on load and with every event it gets. The window is placed and
// sized while hidden, then shown: the page sees the new viewport at once, and the window keeps
// it when shown.
bool handle_viewport_report(Invocation& invocation)
{
    static int stage = 0;
    auto& app = invocation.app();
    auto const& command = invocation.command();
    if (command != "listening" && command != "got")
        return false;
    auto const& payload = invocation.payload();
    auto viewport = std::pair(payload["innerWidth"], payload["innerHeight"]);
    invocation.resolve(nullptr);
    auto window = app.window("editor");
    switch (stage++) {
    case 0:
        checks.equal(viewport, std::pair(Json(800), Json(600)),
                     "the hidden window's viewport on load");
        // From a worker, as the capture task does it.
        app.runtime().spawn([window, &app] {
            window->set_position(-100, 40);
            window->set_size(1000, 700);
            app.emit("ping", nullptr);
        });
        break;
    case 1:
        checks.equal(viewport, std::pair(Json(1000), Json(700)),
                     "the hidden window's viewport after set_size");
        window->show();
        app.emit("ping", nullptr);
        break;
    case 2: {
        checks.equal(viewport, std::pair(Json(1000), Json(700)), "the viewport once shown");
        auto* gtk_window = framework_test::find_gtk_window("test editor");
        gint x = 0, y = 0, width = 0, height = 0;
        gtk_window_get_position(gtk_window, &x, &y);
        gtk_window_get_size(gtk_window, &width, &height);
        checks.equal(std::tuple(x, y, width, height), std::tuple(-100, 40, 1000, 700),
                     "the shown window's geometry");
        finish(app);
        break;
    }
    }
    return true;
}

void run_size_scenario()
{
    framework_test::end_after_seconds(60, "the page's viewport reports");
    Builder builder;
    builder.invoke_handler(handle_viewport_report);
    framework_test::run_app(builder,
                            test_context({ hidden_window("editor", "listen.html", 800, 600) }));
}

// Both pages say when they listen; then one event reaches each of them.
bool handle_two_listeners(Invocation& invocation)
{
    static std::vector<std::string> listening;
    static std::vector<std::string> got;
    auto& app = invocation.app();
    auto const& command = invocation.command();
    if (command == "listening") {
        listening.push_back(invocation.window_label());
        if (listening.size() == 2)
            app.emit("ping", "для всех");
        return true;
    }
    if (command != "got")
        return false;
    auto const& payload = invocation.payload();
    checks.equal(std::pair(payload["event"], payload["payload"]),
                 std::pair(Json("ping"), Json("для всех")), "the event");
    got.push_back(invocation.window_label());
    if (got.size() == 2) {
        std::ranges::sort(got);
        checks.equal(got, std::vector<std::string> { "editor", "main" },
                     "the windows the event reached");
        finish(app);
    }
    return true;
}

void run_emit_scenario()
{
    framework_test::end_after_seconds(60, "the event in both windows");
    Builder builder;
    builder.invoke_handler(handle_two_listeners);
    framework_test::run_app(builder,
                            test_context({ hidden_window("main", "listen.html", 300, 200),
                                           hidden_window("editor", "listen.html", 300, 200) }));
}

// Runs of font resolutions, each told to the screen at once, before the window can follow the
// first (as while a desktop's scaling slider is dragged), and the window's size for the last.
struct ResolutionRun {
    std::vector<double> dpis;
    int width, height;
};
constexpr int page_width = 440, page_height = 465;

// The size the X server has for the window, and the one its page is laid out in.
std::pair<std::tuple<int, int>, std::tuple<int, int>> window_sizes(GtkWindow* window)
{
    int x = 0, y = 0, width = 0, height = 0;
    gdk_window_get_geometry(gtk_widget_get_window(GTK_WIDGET(window)), &x, &y, &width, &height);
    auto* view = gtk_bin_get_child(GTK_BIN(window));
    return { { width, height },
             { gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view) } };
}

void tell_resolutions(App& app, std::vector<ResolutionRun> runs, std::size_t next);

// Waits (a bounded poll) until the window has the run's size on the server and for its page, then
// goes on with the next run.
void wait_for_size(App& app, std::vector<ResolutionRun> runs, std::size_t run, int polls_left)
{
    auto* window = framework_test::find_gtk_window("test main");
    std::tuple expected(runs[run].width, runs[run].height);
    auto sizes = window_sizes(window);
    if (gtk_widget_get_mapped(GTK_WIDGET(window)) && sizes.first == expected &&
        sizes.second == expected) {
        tell_resolutions(app, std::move(runs), run + 1);
        return;
    }
    if (polls_left == 0) {
        checks.equal(sizes.first, expected, "the window's size after run " + std::to_string(run));
        checks.equal(sizes.second, expected, "its page's size after run " + std::to_string(run));
        finish(app);
        return;
    }
    auto poll = [&app, runs = std::move(runs), run, polls_left] mutable {
        wait_for_size(app, std::move(runs), run, polls_left - 1);
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        [](gpointer data) -> gboolean {
            (*static_cast<UiTask*>(data))();
            return G_SOURCE_REMOVE;
        },
        new UiTask(std::move(poll)), [](gpointer data) { delete static_cast<UiTask*>(data); });
}

void tell_resolutions(App& app, std::vector<ResolutionRun> runs, std::size_t next)
{
    if (next == runs.size()) {
        finish(app);
        return;
    }
    // As the desktop's settings manager tells it: the toolkit sets the screen's resolution from
    // this, and the engine zooms its pages by it.
    for (double dpi : runs[next].dpis)
        g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", static_cast<int>(dpi * 1024),
                     nullptr);
    wait_for_size(app, std::move(runs), next, 250);
}

// The first run, a single change, finds the window shown.
std::vector<ResolutionRun> resolution_runs()
{
    return {
        { { 96 }, 440, 465 },
        { { 144 }, 660, 698 },
        { { 96 }, 440, 465 },
        { { 120, 144, 168, 192 }, 880, 930 },
        { { 168, 144, 120 }, 550, 582 },
        { { 144, 96 }, 440, 465 },
    };
}

// A shown window follows every change of the screen's font resolution to its page's size at the
// last, growing and shrinking, whatever size the window had when the changes came.
void run_resolution_scenario(bool resizable)
{
    framework_test::end_after_seconds(60, "the window's sizes for the resolutions");
    Builder builder;
    builder
        .invoke_handler([](Invocation& invocation) {
            auto const& command = invocation.command();
            if (command != "listening" && command != "resized")
                return false;
            invocation.resolve(nullptr);
            // The page has loaded: the window shows now.
            if (command == "listening")
                tell_resolutions(invocation.app(), resolution_runs(), 0);
            return true;
        })
        .setup([](App& app) -> Result<> {
            app.window("main")->show();
            return {};
        });
    auto window = hidden_window("main", "listen.html", page_width, page_height);
    window.resizable = resizable;
    framework_test::run_app(builder, test_context({ window }));
}

} // namespace

TEST(Window, AShownWindowTakesItsPagesSizeForTheLastOfQuickResolutionChanges)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool resizable : { false, true }) {
        SCOPED_TRACE(resizable ? "resizable" : "fixed");
        EXPECT_EXIT(run_resolution_scenario(resizable), testing::ExitedWithCode(0), "");
    }
}

TEST(Window, ACloseRequestReachesTheHandlerWhichCanPreventIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_close_scenario(), testing::ExitedWithCode(0), "");
}

TEST(Window, AWindowShownAtStartShowsOnceThePagesLoadedAndTheyGetTheSetupHooksEvents)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_startup_order_scenario(), testing::ExitedWithCode(0), "");
}

TEST(Window, AHiddenWindowTakesItsPositionAndSizeFromAWorker)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_size_scenario(), testing::ExitedWithCode(0), "");
}

TEST(Window, AnEventReachesEveryListeningWindow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_emit_scenario(), testing::ExitedWithCode(0), "");
}
