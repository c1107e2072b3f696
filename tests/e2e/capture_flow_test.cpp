// The capture's guard and its failure path, as a user meets them: quick repeated presses, a
// desktop that cannot be read, and a usage server that never answers.
#include "tests/e2e/support/files.h"
#include "tests/e2e/support/input.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/monitor.h"
#include "tests/e2e/support/tray_program_test.h"
#include "tests/support/https_test_server.h"
#include "tests/support/poll_until.h"

#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace e2e;

enum class Statistics { On, Off };

class ProgramCaptureFlow : public TrayProgramTest {
  protected:
    // In the tray, with usage statistics as given, reported to the server on loopback.
    ProgramOptions reporting_to_the_server(Statistics statistics = Statistics::On)
    {
        std::filesystem::path data = std::getenv("XDG_DATA_HOME");
        std::filesystem::create_directories(data / "Quillmark");
        std::ofstream(data / "Quillmark/settings.json")
            << "{\n  \"hotkey\": \"PrintScreen\",\n  \"folder\": \"" << shots_folder().string()
            << "\",\n  \"autostart\": false,\n  \"telemetry\": "
            << (statistics == Statistics::On ? "true" : "false") << "\n}\n";
        m_usage.set_route("/api/usage", { .status = 204 });
        return { .arguments = { "--tray" },
                 .environment = { { "QUILLMARK_USAGE_SERVER", m_usage.url("") },
                                  { "QUILLMARK_USAGE_CA_FILE", m_usage.ca_file().string() } } };
    }

    // The screenshots folder of the settings written above.
    static std::filesystem::path shots_folder()
    {
        return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "shots";
    }

    // The usage reports of an event ("capture", "active") that have reached the server so far.
    int reports(std::string_view event) const
    {
        auto const name = "\"event\":\"" + std::string(event) + "\"";
        int count = 0;
        for (auto const& request : m_usage.requests())
            if (request.path == "/api/usage" && request.body.find(name) != std::string::npos)
                ++count;
        return count;
    }

    // The usage reports that the server, which never answers them, has seen end; empty while
    // every report still waits for its answer.
    std::string ended_reports() const
    {
        std::string ended;
        for (auto const& request : m_usage.requests())
            if (request.path == "/api/usage" && !request.still_open)
                ended += request.body + "\n";
        return ended;
    }

    test::HttpsTestServer m_usage;
};

// Two of the processors this process may run on, as taskset names them ("0,3"); none when it
// may run on fewer.
std::optional<std::string> two_processors()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return std::nullopt;
    std::vector<std::string> chosen;
    for (int processor = 0; processor < CPU_SETSIZE && chosen.size() < 2; ++processor)
        if (CPU_ISSET(processor, &allowed))
            chosen.push_back(std::to_string(processor));
    if (chosen.size() < 2)
        return std::nullopt;
    return chosen[0] + "," + chosen[1];
}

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
    ASSERT_TRUE(test::poll_until([&] { return reports("capture") >= 2; }, 30s))
        << "capture reports: " << reports("capture");
    EXPECT_EQ(reports("capture"), 2);
}

TEST_F(ProgramCaptureFlow, AFailedCaptureOpensTheSettingsWindowAndANewOneCanStart)
{
    auto ready = start_ready({ .arguments = { "--tray" } });
    ASSERT_TRUE(ready);
    EXPECT_FALSE(is_viewable(settings_window_title));
    // The only monitor lies beyond the screen: the desktop to read is empty.
    ScopedMonitor beyond("beyond", "100/10x100/10+5000+5000", "screen");
    ASSERT_TRUE(beyond.is_set());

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

TEST_F(ProgramCaptureFlow, ReportsThatGetNoAnswerHoldBackNeitherACaptureNorASave)
{
    // On two processors, as on a small machine, and with a usage server that takes the reports
    // and never answers them.
    auto processors = two_processors();
    if (!processors)
        GTEST_SKIP() << "this process may run on fewer than two processors";
    auto options = reporting_to_the_server(Statistics::Off);
    m_usage.set_route("/api/usage", { .stall = true });
    options.program = "/usr/bin/taskset";
    options.arguments.insert(options.arguments.begin(),
                             { "--cpu-list", *processors, program_path().string() });
    auto ready = start_ready(std::move(options));
    ASSERT_TRUE(ready);

    // A first capture while nothing waits: the editor takes longest to show the first time.
    press_key("Print");
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Viewable));
    press_key("Escape");
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
    // The pointer waits where the selection will start: what follows must take well under the
    // reports' own 10 s.
    move_pointer(100, 100);

    // Statistics switched on, off and on again in the settings window send two reports, which
    // then wait for their answers.
    ASSERT_TRUE(m_host.click_menu_entry(ready->item, "Настройки"));
    auto settings = windows().wait_for_window(settings_window_title, WindowState::Viewable);
    ASSERT_TRUE(settings && wait_for_page(*settings));
    // The statistics toggle is the seventh control in the tab order.
    for (int i = 0; i < 7; ++i)
        press_key("Tab");
    ASSERT_TRUE(wait_for_page(*settings));
    for (int i = 0; i < 3; ++i)
        press_key("space");
    ASSERT_TRUE(test::poll_until([&] { return reports("active") >= 2; }, 30s))
        << "active reports: " << reports("active");

    // Meanwhile the hotkey opens the editor, and a selection is saved into the folder.
    press_key("Print");
    auto editor = windows().wait_for_window(editor_window_title, WindowState::Viewable);
    ASSERT_TRUE(editor);
    EXPECT_EQ(ended_reports(), "");
    press_button();
    move_pointer(400, 300);
    release_button();
    ASSERT_TRUE(wait_for_page(*editor));
    press_key("ctrl+s");
    EXPECT_TRUE(wait_for_file_in(shots_folder()));
    EXPECT_EQ(ended_reports(), "");
    EXPECT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
}
