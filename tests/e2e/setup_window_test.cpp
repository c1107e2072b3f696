// The setup program's window on a desktop whose font resolution changes while it is shown.
#include "tests/e2e/support/panel.h"
#include "tests/e2e/support/program_test.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/tool.h"
#include "tests/e2e/support/window_manager.h"
#include "tests/e2e/support/xsettings.h"
#include "tests/support/poll_until.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace e2e;

constexpr std::string_view setup_window_title = "Установка Quillmark";

class SetupWindowOnScaledText : public ProgramTest {
  protected:
    // Waits (a bounded poll) until the window is on the screen with this size, and its page has
    // painted in it; the test fails with what the window had.
    void expect_shown_with_size(int width, int height)
    {
        std::optional<WindowInfo> seen;
        bool sized = test::poll_until(
            [&] {
                auto now = windows().windows_titled(setup_window_title);
                seen = now.empty() ? std::nullopt : std::optional(now.front());
                return seen && seen->viewable && seen->width == width && seen->height == height;
            },
            20s);
        if (!sized) {
            std::ostringstream had;
            if (seen)
                had << *seen;
            FAIL() << "not shown at " << width << "x" << height << ": " << had.str();
        }
        EXPECT_TRUE(wait_for_page(*seen));
    }

    // Where the window is now; none while it has none.
    std::optional<std::pair<int, int>> position() const
    {
        auto now = windows().windows_titled(setup_window_title);
        if (now.empty())
            return std::nullopt;
        return std::pair(now.front().x, now.front().y);
    }
};

} // namespace

// From 144 dots per inch (the page at 1.5) down to 96, then runs of changes faster than the
// window follows them, up and down: the window has its page's size, 460 x 400, for the last.
TEST_F(SetupWindowOnScaledText, TheShownWindowHasItsPagesSizeForTheLastResolution)
{
    XSettings settings(144);
    ASSERT_TRUE(settings.is_running());
    start({ .program = QUILLMARK_SETUP_PROGRAM });
    ASSERT_NO_FATAL_FAILURE(expect_shown_with_size(690, 600));
    struct Run {
        std::vector<double> dpis;
        int width, height;
    };
    Run const runs[] = {
        { { 96 }, 460, 400 },
        { { 120, 144, 168, 192 }, 920, 800 },
        { { 168, 144, 120 }, 575, 500 },
    };
    for (auto const& run : runs) {
        SCOPED_TRACE(testing::Message() << "to " << run.dpis.back() << " dots per inch");
        for (double dpi : run.dpis)
            settings.set_dpi(dpi);
        ASSERT_TRUE(settings.wait_until_told());
        ASSERT_NO_FATAL_FAILURE(expect_shown_with_size(run.width, run.height));
    }
}

// Under a window manager, with a panel along the screen's foot (the work area 1920 x 1040), the
// window that grows with the text lies within the work area, moved as little as needed, also
// after a run of changes faster than it follows them; where it fits grown it stays.
TEST_F(SetupWindowOnScaledText, TheGrownWindowLiesWithinTheWorkArea)
{
    WindowManager manager;
    ASSERT_TRUE(manager.is_running());
    Panel panel(40);
    ASSERT_TRUE(panel.is_ready());
    XSettings settings(96);
    ASSERT_TRUE(settings.is_running());
    start({ .program = QUILLMARK_SETUP_PROGRAM });
    struct Run {
        char const* what;
        int x, y;
        std::vector<double> dpis;
        int width, height;
        int grown_x, grown_y;
    };
    Run const runs[] = {
        { "in the lower right corner", 1400, 600, { 144 }, 690, 600, 1230, 440 },
        { "low, a quick run", 100, 500, { 120, 144, 168, 192 }, 920, 800, 100, 240 },
        { "where it fits grown", 100, 100, { 144 }, 690, 600, 100, 100 },
    };
    for (auto const& run : runs) {
        SCOPED_TRACE(run.what);
        settings.set_dpi(96);
        ASSERT_TRUE(settings.wait_until_told());
        ASSERT_NO_FATAL_FAILURE(expect_shown_with_size(460, 400));
        auto window = windows().wait_for_window(setup_window_title, WindowState::Viewable);
        ASSERT_TRUE(window);
        ASSERT_TRUE(run_tool_checked({ "xdotool", "windowmove", std::to_string(window->id),
                                       std::to_string(run.x), std::to_string(run.y) }));
        ASSERT_TRUE(test::poll_until([&] { return position() == std::pair(run.x, run.y); }, 20s))
            << "the window did not move there";
        for (double dpi : run.dpis)
            settings.set_dpi(dpi);
        ASSERT_TRUE(settings.wait_until_told());
        std::optional<std::pair<int, int>> seen;
        ASSERT_TRUE(test::poll_until(
            [&] {
                seen = position();
                return seen == std::pair(run.grown_x, run.grown_y);
            },
            20s))
            << "at " << (seen ? seen->first : -1) << "," << (seen ? seen->second : -1);
        ASSERT_NO_FATAL_FAILURE(expect_shown_with_size(run.width, run.height));
    }
}
