// The settings window is transparent around its card. Without a compositing manager (plain
// Xvfb) the see-through parts would show black; the window is cut to the card there instead,
// and takes its whole rectangle back while a compositing manager runs.
#include "tests/e2e/support/compositor.h"
#include "tests/e2e/support/panel.h"
#include "tests/e2e/support/pattern_window.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/screenshots.h"
#include "tests/e2e/support/tool.h"
#include "tests/e2e/support/tray_program_test.h"
#include "tests/e2e/support/window_manager.h"
#include "tests/e2e/support/x_connection.h"
#include "tests/e2e/support/xsettings.h"
#include "tests/support/poll_until.h"

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// After the test headers, whose names its macros clash with.
#include <X11/Xlib.h>

namespace {

using namespace e2e;

// A compositing manager as the program sees one: the owner of the screen's _NET_WM_CM_S0
// selection. It draws nothing; the program only learns that the screen is composited.
class CompositingClaim {
  public:
    CompositingClaim() : m_display(open_test_display())
    {
        if (m_display == nullptr) {
            ADD_FAILURE() << "the X display could not be opened";
            return;
        }
        m_window =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        Atom selection = XInternAtom(m_display, "_NET_WM_CM_S0", False);
        XSetSelectionOwner(m_display, selection, m_window, CurrentTime);
        EXPECT_EQ(XGetSelectionOwner(m_display, selection), m_window)
            << "the compositing selection could not be taken";
    }
    // Closing the connection gives the selection up.
    ~CompositingClaim()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    CompositingClaim(CompositingClaim const&) = delete;
    CompositingClaim& operator=(CompositingClaim const&) = delete;

  private:
    Display* m_display;
    ::Window m_window = 0;
};

class ProgramSettingsWindow : public TrayProgramTest {};

// Points of the window outside its card (6 px inside the edge, corners of radius 16, both times
// the page's zoom): the margin and the cut corners.
std::vector<std::pair<int, int>> outside_the_card(int width, int height, double zoom = 1)
{
    auto in = [zoom](int page_pixels) { return static_cast<int>(page_pixels * zoom); };
    return { { 0, 0 },
             { in(5), in(5) },
             { in(9), in(9) },
             { width / 2, in(2) },
             { in(3), height / 2 },
             { width - 1, 0 },
             { width - in(10), in(9) },
             { width - in(4), height / 2 },
             { in(9), height - in(10) },
             { width / 2, height - in(3) },
             { width - 1, height - 1 },
             { width - in(10), height - in(10) } };
}

// A length of the page on the screen at the zoom, in whole pixels that cover it.
int on_screen(int page_pixels, double zoom)
{
    return static_cast<int>(std::ceil(page_pixels * zoom));
}

// Whether a pixel shows the desktop under it darkened by no more than the card's shadow, black
// at 13/255, allows.
bool shows_through(Rgb shown, Rgb under)
{
    auto channel = [](int seen, int below) {
        return seen <= below + 2 && seen >= below * (255 - 13) / 255 - 2;
    };
    return channel(shown.red, under.red) && channel(shown.green, under.green) &&
           channel(shown.blue, under.blue);
}

} // namespace

TEST_F(ProgramSettingsWindow, OnAScreenWithoutCompositingTheDesktopShowsAroundTheCard)
{
    PatternWindow desktop(0, 0, 640, 640);
    auto ready = start_ready();
    ASSERT_TRUE(ready);
    auto window = windows().wait_for_window(settings_window_title, WindowState::Viewable);
    ASSERT_TRUE(window);
    ASSERT_TRUE(wait_for_page(*window));
    ASSERT_LE(window->x + window->width, 640);
    ASSERT_LE(window->y + window->height, 640);
    auto shown = [&](int x, int y) {
        auto pixel = read_screen(window->x + x, window->y + y, 1, 1);
        return pixel ? std::optional<Rgb>(pixel->at(0, 0)) : std::nullopt;
    };
    auto desktop_at = [&](int x, int y) {
        return PatternWindow::pattern(window->x + x, window->y + y);
    };
    auto desktop_shows = [&](int x, int y) { return shown(x, y) == desktop_at(x, y); };
    save_screenshot("settings window without compositing");

    for (auto [x, y] : outside_the_card(window->width, window->height)) {
        SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
        EXPECT_EQ(shown(x, y), desktop_at(x, y));
    }
    EXPECT_NE(shown(window->width / 2, window->height / 2),
              desktop_at(window->width / 2, window->height / 2))
        << "the card does not show";

    // While the screen is composited the window is whole again, and cut once more after.
    std::optional<CompositingClaim> compositing;
    compositing.emplace();
    EXPECT_TRUE(test::poll_until([&] { return !desktop_shows(0, 0); }, 20s))
        << "the window did not take its corner back when the screen became composited";
    compositing.reset();
    EXPECT_TRUE(test::poll_until([&] { return desktop_shows(0, 0); }, 20s))
        << "the window was not cut again when compositing ended";
    ASSERT_TRUE(quit(*ready));
}

// The card's shadow is faint (5 % at most) and the margin beyond it clear, at every opening: what
// the window drew before, the opening animation's every frame, does not pile up under what it
// draws next.
TEST_F(ProgramSettingsWindow, UnderACompositorTheDesktopShowsThroughTheMarginAtEveryOpening)
{
    PatternWindow desktop(0, 0, 640, 640);
    Compositor compositor;
    ASSERT_TRUE(compositor.is_running());
    // The test session picks the engine's renderer for every program; here the program picks
    // it, as on a desktop.
    auto ready =
        start_ready({ .environment = { { "WEBKIT_DISABLE_DMABUF_RENDERER", std::nullopt } } });
    ASSERT_TRUE(ready);
    for (int opening = 1; opening <= 6; ++opening) {
        SCOPED_TRACE(testing::Message() << "opening " << opening);
        if (opening > 1) {
            ASSERT_TRUE(m_host.activate(ready->item));
        }
        auto window = windows().wait_for_window(settings_window_title, WindowState::Viewable);
        ASSERT_TRUE(window);
        ASSERT_TRUE(wait_for_page(*window));
        ASSERT_LE(window->x + window->width, 640);
        ASSERT_LE(window->y + window->height, 640);
        // Just under the card's middle, where its shadow is darkest, beside the card, and in the
        // corner beyond the shadow.
        std::pair<int, int> const points[] = { { window->width / 2, window->height - 5 },
                                               { 3, window->height / 2 },
                                               { 1, 1 } };
        for (auto [x, y] : points) {
            SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
            auto pixel = read_screen(window->x + x, window->y + y, 1, 1);
            ASSERT_TRUE(pixel);
            auto under = PatternWindow::pattern(window->x + x, window->y + y);
            EXPECT_TRUE(shows_through(pixel->at(0, 0), under))
                << pixel->at(0, 0) << " over the desktop's " << under;
        }
        request_close(settings_window_title);
        ASSERT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Unmapped));
    }
    ASSERT_TRUE(quit(*ready));
}

class ProgramSettingsWindowOnScaledText : public ProgramSettingsWindow {
  protected:
    // Whether the window shows its whole card at the zoom: the window as large as the page times
    // the zoom, the desktop around the card (no compositing here), and the capture button in its
    // place.
    void expect_whole_card(WindowInfo const& window, double zoom)
    {
        EXPECT_EQ(window.width, on_screen(440, zoom));
        EXPECT_EQ(window.height, on_screen(465, zoom));
        expect_capture_button(window, zoom);
        for (auto [x, y] : outside_the_card(window.width, window.height, zoom)) {
            SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
            EXPECT_EQ(shown(window, x, y), PatternWindow::pattern(window.x + x, window.y + y));
        }
    }

    // Whether the capture button, the lowest control, shows in its place near the card's foot,
    // left of its icon and caption: the page's accent colour, once the page has painted at this
    // zoom (the desktop shows through the margin before).
    void expect_capture_button(WindowInfo const& window, double zoom)
    {
        int const x = static_cast<int>(40 * zoom), y = static_cast<int>(407 * zoom);
        std::optional<Rgb> button;
        EXPECT_TRUE(test::poll_until(
            [&] {
                button = shown(window, x, y);
                return button == Rgb { 0x00, 0x68, 0xf2 };
            },
            20s))
            << "the capture button at " << x << "," << y << " shows " << button.value_or(Rgb {});
    }

    // The pixel at x, y inside the window, as the screen shows it.
    static std::optional<Rgb> shown(WindowInfo const& window, int x, int y)
    {
        auto pixel = read_screen(window.x + x, window.y + y, 1, 1);
        return pixel ? std::optional<Rgb>(pixel->at(0, 0)) : std::nullopt;
    }

    // Waits (a bounded poll) until the window has the page's size at the zoom.
    bool resized_to(double zoom)
    {
        return test::poll_until(
            [&] {
                auto now = windows().windows_titled(settings_window_title);
                return !now.empty() && now.front().width == on_screen(440, zoom) &&
                       now.front().height == on_screen(465, zoom);
            },
            20s);
    }

    // Waits until the shown window has the page's size at the zoom and shows its whole card.
    void expect_shown_at(double zoom)
    {
        if (!resized_to(zoom)) {
            std::ostringstream seen;
            for (auto const& window : windows().windows_titled(settings_window_title))
                seen << window << " ";
            FAIL() << "the window did not take the size at zoom " << zoom << ": " << seen.str();
        }
        auto window = windows().wait_for_window(settings_window_title, WindowState::Viewable);
        ASSERT_TRUE(window);
        ASSERT_TRUE(wait_for_page(*window));
        expect_whole_card(*window, zoom);
    }
};

TEST_F(ProgramSettingsWindowOnScaledText, TheWindowGrowsWithItsPageAtEveryTextScale)
{
    PatternWindow desktop(0, 0, 1000, 1000);
    for (double scale : { 1.0, 1.25, 1.5, 2.0 }) {
        SCOPED_TRACE(testing::Message() << "text scale " << scale);
        auto ready = start_ready({ .environment = { { "GDK_DPI_SCALE", std::to_string(scale) } } });
        ASSERT_TRUE(ready);
        auto window = windows().wait_for_window(settings_window_title, WindowState::Viewable);
        ASSERT_TRUE(window);
        ASSERT_TRUE(wait_for_page(*window));
        save_screenshot("settings window at text scale " + std::to_string(scale));
        expect_whole_card(*window, scale);
        ASSERT_TRUE(quit(*ready));
    }
}

// The desktop's resolution, 144 dots per inch (text at 1.5), told by its settings manager; a
// change of it while the program runs resizes the window, shown or hidden, growing or shrinking.
// Runs of changes faster than the window follows them (a scaling slider dragged) leave it at the
// page's size for the last, with the page laid out in it as at 1.
TEST_F(ProgramSettingsWindowOnScaledText, TheWindowFollowsTheDesktopsFontResolution)
{
    PatternWindow desktop(0, 0, 1000, 1000);
    XSettings settings(144);
    ASSERT_TRUE(settings.is_running());
    auto ready = start_ready();
    ASSERT_TRUE(ready);
    ASSERT_NO_FATAL_FAILURE(expect_shown_at(1.5));
    struct Change {
        char const* what;
        std::vector<double> dpis;
        double zoom;
        bool hidden;
    };
    Change const changes[] = {
        { "up to 192 while shown", { 192 }, 2, false },
        { "down to 120 while hidden", { 120 }, 1.25, true },
        { "up to 144 while shown", { 144 }, 1.5, false },
        { "down to 96 while shown", { 96 }, 1, false },
        { "a quick run up while shown", { 120, 144, 168, 192 }, 2, false },
        { "a quick run down while shown", { 168, 144, 120 }, 1.25, false },
        { "a quick run up while hidden", { 144, 168 }, 1.75, true },
        { "a quick run down while hidden", { 144, 120, 96 }, 1, true },
    };
    for (auto const& change : changes) {
        SCOPED_TRACE(change.what);
        if (change.hidden) {
            request_close(settings_window_title);
            ASSERT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Unmapped));
        }
        for (double dpi : change.dpis)
            settings.set_dpi(dpi);
        ASSERT_TRUE(settings.wait_until_told());
        if (change.hidden) {
            EXPECT_TRUE(resized_to(change.zoom)) << "the hidden window";
            ASSERT_TRUE(m_host.activate(ready->item));
        }
        ASSERT_NO_FATAL_FAILURE(expect_shown_at(change.zoom));
    }
    ASSERT_TRUE(quit(*ready));
}

// Under a window manager, with a panel along the screen's foot (the work area 1920 x 1040), a
// window that grows with the text lies within the work area: moved as little as needed where it
// would reach beyond it, left where it is when it fits. A hidden one comes back where it was,
// moved in as far as its new size needs.
TEST_F(ProgramSettingsWindowOnScaledText, AGrowingWindowStaysWithinTheWorkArea)
{
    WindowManager manager;
    ASSERT_TRUE(manager.is_running());
    Panel panel(40);
    ASSERT_TRUE(panel.is_ready());
    XSettings settings(96);
    ASSERT_TRUE(settings.is_running());
    auto ready = start_ready();
    ASSERT_TRUE(ready);
    ASSERT_TRUE(resized_to(1));
    struct Case {
        char const* what;
        int x, y;
        bool hidden;
        int grown_x, grown_y; // at 660 x 698
    };
    Case const cases[] = {
        { "low on the screen", 100, 560, false, 100, 342 },
        { "at its right edge", 1470, 200, false, 1260, 200 },
        { "in its lower right corner", 1470, 560, false, 1260, 342 },
        { "where it fits grown too", 300, 300, false, 300, 300 },
        { "low on the screen while hidden", 100, 560, true, 100, 342 },
    };
    auto position = [&] {
        auto now = windows().windows_titled(settings_window_title);
        return now.empty() ? std::pair(-1, -1) : std::pair(now.front().x, now.front().y);
    };
    for (auto const& place : cases) {
        SCOPED_TRACE(place.what);
        auto window = windows().wait_for_window(settings_window_title, WindowState::Viewable);
        ASSERT_TRUE(window);
        ASSERT_TRUE(run_tool_checked({ "xdotool", "windowmove", std::to_string(window->id),
                                       std::to_string(place.x), std::to_string(place.y) }));
        ASSERT_TRUE(
            test::poll_until([&] { return position() == std::pair(place.x, place.y); }, 20s))
            << "the window did not move there; it is at " << position().first << ","
            << position().second;
        if (place.hidden) {
            request_close(settings_window_title);
            ASSERT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Unmapped));
        }
        settings.set_dpi(144);
        ASSERT_TRUE(settings.wait_until_told());
        EXPECT_TRUE(resized_to(1.5));
        if (place.hidden) {
            ASSERT_TRUE(m_host.activate(ready->item));
        }
        ASSERT_TRUE(test::poll_until(
            [&] { return position() == std::pair(place.grown_x, place.grown_y); }, 20s))
            << "at " << position().first << "," << position().second;
        window = windows().wait_for_window(settings_window_title, WindowState::Viewable);
        ASSERT_TRUE(window);
        ASSERT_TRUE(wait_for_page(*window));
        expect_capture_button(*window, 1.5);
        settings.set_dpi(96);
        ASSERT_TRUE(settings.wait_until_told());
        EXPECT_TRUE(resized_to(1));
        // Shrinking moves it nowhere.
        EXPECT_EQ(position(), std::pair(place.grown_x, place.grown_y));
    }
    ASSERT_TRUE(quit(*ready));
}
