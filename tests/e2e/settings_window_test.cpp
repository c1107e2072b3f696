// The settings window is transparent around its card. Without a compositing manager (plain
// Xvfb) the see-through parts would show black; the window is cut to the card there instead,
// and takes its whole rectangle back while a compositing manager runs.
#include "tests/e2e/support/compositor.h"
#include "tests/e2e/support/pattern_window.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/screenshots.h"
#include "tests/e2e/support/tray_program_test.h"
#include "tests/e2e/support/x_connection.h"
#include "tests/support/poll_until.h"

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

// Points of the window outside its card (6 px inside the edge, corners of radius 16): the
// margin and the cut corners.
std::vector<std::pair<int, int>> outside_the_card(int width, int height)
{
    return { { 0, 0 },
             { 5, 5 },
             { 9, 9 },
             { width / 2, 2 },
             { 3, height / 2 },
             { width - 1, 0 },
             { width - 10, 9 },
             { width - 4, height / 2 },
             { 9, height - 10 },
             { width / 2, height - 3 },
             { width - 1, height - 1 },
             { width - 10, height - 10 } };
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
