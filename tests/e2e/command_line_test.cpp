// The command line: "--tray", and later starts handing over to the running program.
#include "tests/e2e/support/input.h"
#include "tests/e2e/support/tray_program_test.h"

#include <string>
#include <vector>

namespace {

using namespace e2e;

class ProgramCommandLine : public TrayProgramTest {};

} // namespace

TEST_F(ProgramCommandLine, OnlyAnExactTrayArgumentKeepsTheSettingsWindowHidden)
{
    struct Case {
        std::vector<std::string> arguments;
        bool shown;
    };
    Case const cases[] = {
        { {}, true },
        { { "--tray" }, false },
        { { "first", "--tray", "last" }, false },
        { { "--TRAY" }, true },
        { { "-tray" }, true },
        { { "/tray" }, true },
        { { "--tray " }, true },
    };
    for (auto const& c : cases) {
        std::string name;
        for (auto const& argument : c.arguments)
            name += "[" + argument + "]";
        SCOPED_TRACE(name);
        auto ready = start_ready({ .arguments = c.arguments });
        ASSERT_TRUE(ready);
        if (c.shown) {
            EXPECT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Viewable));
        } else {
            EXPECT_FALSE(is_viewable(settings_window_title));
            EXPECT_FALSE(is_viewable(editor_window_title));
        }
        ASSERT_TRUE(quit(*ready));
    }
}

TEST_F(ProgramCommandLine, ALaterStartEndsAndTheRunningProgramOpensItsSettings)
{
    for (std::vector<std::string> later :
         { std::vector<std::string> {}, std::vector<std::string> { "--tray" } }) {
        SCOPED_TRACE(later.empty() ? "without arguments" : "with --tray");
        auto first = start_ready({ .arguments = { "--tray" } });
        ASSERT_TRUE(first);
        ASSERT_FALSE(is_viewable(settings_window_title));

        auto& second = start({ .arguments = later });
        EXPECT_EQ(second.wait_for_exit(), 0);
        EXPECT_EQ(second.standard_error(), "");
        auto shown = windows().wait_for_window(settings_window_title, WindowState::Viewable);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->pid, first->program->pid());
        // The later start made no window and no tray item of its own.
        EXPECT_EQ(windows().windows_titled(settings_window_title).size(), 1u);
        EXPECT_EQ(m_host.items().size(), 1u);

        ASSERT_TRUE(quit(*first));
    }
}

TEST_F(ProgramCommandLine, ALaterStartDuringACaptureChangesNothingVisible)
{
    auto first = start_ready({ .arguments = { "--tray" } });
    ASSERT_TRUE(first);
    press_key("Print");
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Viewable));

    auto& second = start();
    EXPECT_EQ(second.wait_for_exit(), 0);
    // The running program took the hand-over before it let the later start go; a call served
    // on its UI thread now comes after whatever the hand-over did there.
    ASSERT_TRUE(m_host.menu(first->item));
    EXPECT_FALSE(is_viewable(settings_window_title));
    EXPECT_TRUE(is_viewable(editor_window_title));
}
