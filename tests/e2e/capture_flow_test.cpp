// The capture's guard and its failure path, as a user meets them: quick repeated presses, and a
// desktop that cannot be read.
#include "tests/e2e/support/input.h"
#include "tests/e2e/support/tool.h"
#include "tests/e2e/support/tray_program_test.h"
#include "tests/support/https_test_server.h"
#include "tests/support/poll_until.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace e2e;

class ProgramCaptureFlow : public TrayProgramTest {
  protected:
    // In the tray, with usage statistics on and reported to the server on loopback.
    ProgramOptions reporting_to_the_server()
    {
        std::filesystem::path data = std::getenv("XDG_DATA_HOME");
        std::filesystem::create_directories(data / "Quillmark");
        std::ofstream(data / "Quillmark/settings.json")
            << "{\n  \"hotkey\": \"PrintScreen\",\n  \"folder\": \"" << (data / "shots").string()
            << "\",\n  \"autostart\": false,\n  \"telemetry\": true\n}\n";
        m_usage.set_route("/api/usage", { .status = 204 });
        return { .arguments = { "--tray" },
                 .environment = { { "QUILLMARK_USAGE_SERVER", m_usage.url("") },
                                  { "QUILLMARK_USAGE_CA_FILE", m_usage.ca_file().string() } } };
    }

    // The usage reports of captures that have reached the server so far.
    int capture_reports() const
    {
        int count = 0;
        for (auto const& request : m_usage.requests())
            if (request.path == "/api/usage" &&
                request.body.find("\"event\":\"capture\"") != std::string::npos)
                ++count;
        return count;
    }

    test::HttpsTestServer m_usage;
};

} // namespace

TEST_F(ProgramCaptureFlow, TwoQuickPressesMakeOneCapture)
{
    ASSERT_TRUE(start_ready(reporting_to_the_server()));
    // The second press comes while the first capture is still in progress.
    press_key("Print");
    press_key("Print");
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Viewable));
    press_key("Escape");
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
    // The capture after the close is the second one the server hears of.
    press_key("Print");
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Viewable));
    ASSERT_TRUE(test::poll_until([&] { return capture_reports() >= 2; }, 30s))
        << "capture reports: " << capture_reports();
    EXPECT_EQ(capture_reports(), 2);
}

TEST_F(ProgramCaptureFlow, AFailedCaptureOpensTheSettingsWindowAndANewOneCanStart)
{
    auto ready = start_ready({ .arguments = { "--tray" } });
    ASSERT_TRUE(ready);
    EXPECT_FALSE(is_viewable(settings_window_title));
    // The only monitor lies beyond the screen: the desktop to read is empty.
    ASSERT_TRUE(run_tool_checked(
        { "xrandr", "--setmonitor", "beyond", "100/10x100/10+5000+5000", "screen" }));

    ASSERT_TRUE(m_host.click_menu_entry(ready->item, "Сделать скриншот"));
    ASSERT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Viewable));
    EXPECT_FALSE(is_viewable(editor_window_title));

    // The failure ended the capture: the next start hides the settings window, fails the same
    // way and opens it again.
    request_close(settings_window_title);
    ASSERT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Unmapped));
    ASSERT_TRUE(m_host.click_menu_entry(ready->item, "Сделать скриншот"));
    ASSERT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Viewable));
    EXPECT_FALSE(is_viewable(editor_window_title));
    EXPECT_TRUE(ready->program->is_running()) << ready->program->standard_error();
}
