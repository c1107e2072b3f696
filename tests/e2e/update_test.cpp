// Updates as a user meets them: found on the update server (on loopback here), offered in the
// settings window, downloaded, verified and installed by starting the package.
#include "tests/e2e/support/input.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/screenshots.h"
#include "tests/e2e/support/tray_program_test.h"
#include "tests/support/poll_until.h"
#include "tests/support/release_publisher.h"
#include "tests/support/shell_word.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace e2e;

class ProgramUpdate : public TrayProgramTest {
  protected:
    // Publishes version 2.2.0, whose package notes its own path and its arguments in a file of
    // the test and then, as a real package does, removes its folder.
    ProgramUpdate()
    {
        m_publisher.publish("2.2.0",
                            "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > " +
                                test::shell_word((m_marks / "ran").string()) +
                                "\nrm -f \"$0\"\nrmdir \"$(dirname \"$0\")\"\n",
                            "Быстрее сохраняет снимки.");
    }

    // The program asks this update server and trusts its key.
    ProgramOptions asking_the_server(std::vector<std::string> arguments = {})
    {
        return { .arguments = std::move(arguments),
                 .environment = {
                     { "QUILLMARK_UPDATE_ENDPOINT", m_publisher.manifest_url() },
                     { "QUILLMARK_UPDATE_PUBKEY", m_publisher.key.public_key_base64() },
                     { "QUILLMARK_UPDATE_CA_FILE", m_publisher.server.ca_file().string() } } };
    }

    // Waits (bounded) until the program has asked for the package; whether it did.
    bool package_requested() const
    {
        return test::poll_until(
            [&] {
                return std::ranges::any_of(m_publisher.server.requests(), [](auto const& request) {
                    return request.path == "/package";
                });
            },
            30s);
    }

    int manifest_requests() const
    {
        int count = 0;
        for (auto const& request : m_publisher.server.requests())
            count += request.path == "/updates/latest.json";
        return count;
    }

    // Starts the program with its settings window open and asks for updates from the page,
    // which then offers the update in its dialog; the settings window, or none.
    std::optional<WindowInfo> check_from_the_page()
    {
        auto ready = start_ready(asking_the_server());
        if (!ready)
            return std::nullopt;
        m_program = ready->program;
        auto window = windows().wait_for_window(settings_window_title, WindowState::Viewable);
        if (!window || !wait_for_page(*window))
            return std::nullopt;
        // "Проверить обновления" is the eighth control in the tab order.
        for (int i = 0; i < 8; ++i)
            press_key("Tab");
        if (!wait_for_page(*window))
            return std::nullopt;
        press_key("space");
        if (!test::poll_until([&] { return manifest_requests() >= 1; }, 30s)) {
            ADD_FAILURE() << "the update server was not asked";
            return std::nullopt;
        }
        if (!wait_for_page(*window))
            return std::nullopt;
        return window;
    }

    // The dialog opens with "Позже" focused; "Обновить" comes next.
    void press_install()
    {
        press_key("Tab");
        press_key("space");
    }

    test::ReleasePublisher m_publisher;
    test::TempDir m_marks;
    Program* m_program = nullptr;
};

} // namespace

TEST_F(ProgramUpdate, TheSettingsPageFindsTheUpdateAndInstallsIt)
{
    ASSERT_TRUE(check_from_the_page());
    save_screenshot("offered");
    press_install();

    EXPECT_EQ(m_program->wait_for_exit(), 0) << m_program->standard_error();
    std::string arguments;
    EXPECT_TRUE(test::poll_until(
        [&] {
            arguments = m_marks.read("ran");
            return !arguments.empty();
        },
        30s))
        << "the package did not run";
    // From a private folder in the session's temporary folder, which goes with the session.
    char const* session_temporary = std::getenv("TMPDIR");
    ASSERT_NE(session_temporary, nullptr);
    auto package = std::filesystem::path(arguments.substr(0, arguments.find('\n')));
    EXPECT_EQ(package.parent_path().parent_path(), std::filesystem::path(session_temporary));
    EXPECT_TRUE(package.parent_path().filename().string().starts_with("updater-")) << package;
    // Quietly, as an update, restarting the program afterwards.
    EXPECT_EQ(arguments.substr(arguments.find('\n') + 1), "/S\n/UPDATE\n/R\n/ARGS\n");
}

TEST_F(ProgramUpdate, AnUpdateFoundInTheBackgroundOpensTheSettingsWindow)
{
    auto ready = start_ready(asking_the_server({ "--tray" }));
    ASSERT_TRUE(ready);
    EXPECT_FALSE(is_viewable(settings_window_title));
    // The first background check comes some seconds after the start.
    auto window = windows().wait_for_window(settings_window_title, WindowState::Viewable, 60s);
    ASSERT_TRUE(window);
    EXPECT_EQ(manifest_requests(), 1);
    ASSERT_TRUE(wait_for_page(*window));
    save_screenshot("announced");
}

TEST_F(ProgramUpdate, APackageThatDoesNotMatchItsSignatureIsRefusedAndNotRun)
{
    // The server hands out other bytes than those signed.
    m_publisher.server.set_route(
        "/package",
        { .body = "#!/bin/sh\ntouch " + test::shell_word((m_marks / "ran").string()) + "\n" });
    auto window = check_from_the_page();
    ASSERT_TRUE(window);
    auto offered = read_window(*window);
    ASSERT_TRUE(offered);
    press_install();
    // The dialog tells of the failure, once the package has come, and the program goes on.
    ASSERT_TRUE(wait_for_change(*window, *offered));
    ASSERT_TRUE(package_requested()) << "the package was not downloaded";
    ASSERT_TRUE(wait_for_page(*window));
    save_screenshot("refused");
    EXPECT_TRUE(m_program->is_running());
    EXPECT_FALSE(std::filesystem::exists(m_marks / "ran"));
}

TEST_F(ProgramUpdate, ADownloadThatStallsGivesUpAndCapturesWorkAgain)
{
    // The server sends the start of the package and then nothing more.
    m_publisher.server.set_route(
        "/package",
        { .body = std::string(1000, 'p'), .content_length = "100000", .stall_after_body = true });
    ASSERT_TRUE(check_from_the_page());
    press_install();
    ASSERT_TRUE(package_requested()) << "the package was not asked for";
    // Captures are refused while the download runs; once it has given up, after half a minute
    // without data (well before the server itself would hang up), PrintScreen opens the editor.
    EXPECT_TRUE(test::poll_until(
        [&] {
            if (is_viewable(editor_window_title))
                return true;
            press_key("Print");
            return false;
        },
        50s, 1s))
        << "no capture started after the download stalled";
    save_screenshot("capture-after-stall");
    EXPECT_TRUE(m_program->is_running());
}
