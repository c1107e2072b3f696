// The setup program's window on a desktop whose font resolution changes while it is shown.
#include "tests/e2e/support/program_test.h"
#include "tests/e2e/support/screen_pixels.h"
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
