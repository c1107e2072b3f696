// quillmark-setup as a person runs it: its page driven with the keyboard and the pointer, a
// refused last step put right, the real package it carries installed into a machine of the
// test's own, the chosen settings handed over, and the installed program started into a
// notification area. Every step leaves a picture in the build's e2e-artifacts folder.
#include "tests/installer/sandbox.h"

#include "platform/process_scan.h"
#include "tests/e2e/support/files.h"
#include "tests/e2e/support/image.h"
#include "tests/e2e/support/input.h"
#include "tests/e2e/support/key_grab_probe.h"
#include "tests/e2e/support/program.h"
#include "tests/e2e/support/program_test.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/screenshots.h"
#include "tests/e2e/support/x_windows.h"
#include "tests/support/fake_status_notifier_host.h"
#include "tests/support/poll_until.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>

namespace {

using namespace installer_test;
using namespace std::chrono_literals;

constexpr std::string_view setup_title = "Установка Quillmark";

// What the page shows: its path fields and key picker are the only white boxes of a step; the
// done page has its badge, a failed install the error box.
constexpr e2e::Rgb box_white { 0xff, 0xff, 0xff };
constexpr e2e::Rgb done_badge { 0xe7, 0xf0, 0xff };
constexpr e2e::Rgb error_box { 0xff, 0xf1, 0xf0 };

// X's ControlMask | ShiftMask.
constexpr unsigned control_and_shift = (1u << 2) | (1u << 0);

// The install is the slow step: the whole package is unpacked and checked.
constexpr auto install_limit = 120s;
constexpr auto start_limit = 60s;

// Not the proposed values: a folder with a blank (it goes unquoted after "/D="), another hotkey
// than PrintScreen and the program's fixed Control+Shift+S.
path const install_folder = "/opt/Setup Test/Quillmark";
path const screenshots_folder = "/mnt/home/Pictures/Setup Shots";
std::string const hotkey = "Control+Shift+KeyQ";

int count_of(e2e::Image const& image, e2e::Rgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            count += image.at(x, y) == colour;
    return count;
}

// The setup program's private folders in a folder, one a line.
std::string setup_folders_in(path const& folder)
{
    std::string names;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        if (auto name = entry.path().filename().string(); name.starts_with("Quillmark-setup-"))
            names += name + "\n";
    return names;
}

class SetupWizard : public Sandbox {
  protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        keep_windows_still();
    }

    void TearDown() override
    {
        if (HasFailure())
            e2e::save_screenshot("failure");
        // The installed program runs in the setup program's process group; its web processes
        // end with it.
        m_setup.reset();
        for (auto const& process : platform::processes_running_program(installed_program()))
            ::kill(process.pid, SIGKILL);
        Sandbox::TearDown();
    }

    static path installed_program() { return install_folder / "quillmark"; }

    // The setup window, shown and done drawing, with the keyboard.
    std::optional<e2e::WindowInfo> start_setup()
    {
        m_setup = std::make_unique<e2e::Program>(
            e2e::ProgramOptions { .program = QUILLMARK_SETUP_PROGRAM });
        auto window =
            m_windows.wait_for_window(setup_title, e2e::WindowState::Viewable, start_limit);
        if (!window || !e2e::wait_for_page(*window, 400ms, start_limit))
            return std::nullopt;
        e2e::focus_window(window->id);
        return window;
    }

    // Does something to the page and waits until it shows something else and is done drawing.
    static void act_and_wait(e2e::WindowInfo const& window, std::function<void()> const& act)
    {
        auto before = e2e::read_window(window);
        ASSERT_TRUE(before);
        act();
        ASSERT_TRUE(e2e::wait_for_change(window, *before));
        ASSERT_TRUE(e2e::wait_for_page(window));
    }

    // Moves the pointer to a place in the window and waits until its hover look is drawn, so
    // that a change seen after a click comes from the click.
    static void point_at(e2e::WindowInfo const& window, int x, int y)
    {
        e2e::move_pointer(window.x + x, window.y + y);
        ASSERT_TRUE(e2e::wait_for_page(window));
    }

    // The step's white box (a path field or the key picker): its first run of white rows,
    // looked for left of the field's browse button and right of any text.
    static void point_at_white_box(e2e::WindowInfo const& window)
    {
        auto shown = e2e::read_window(window);
        ASSERT_TRUE(shown);
        int const x = shown->width - 80;
        int top = -1;
        for (int y = 0; y < shown->height; ++y) {
            if (shown->at(x, y) != box_white) {
                top = -1;
                continue;
            }
            if (top < 0)
                top = y;
            if (y - top >= 30)
                break;
        }
        ASSERT_GE(top, 0) << "the step shows no white box";
        point_at(window, x, top + 15);
    }

    // The primary button at the right end of the footer: "Далее", "Установить", "Открыть
    // Quillmark".
    static void point_at_primary_button(e2e::WindowInfo const& window)
    {
        point_at(window, window.width - 80, window.height - 45);
    }

    static void click_and_wait(e2e::WindowInfo const& window)
    {
        act_and_wait(window, [] { e2e::click(); });
    }

    // Puts text into the path field of the step, in place of what it shows.
    static void fill_path_field(e2e::WindowInfo const& window, path const& text)
    {
        ASSERT_NO_FATAL_FAILURE(point_at_white_box(window));
        e2e::click();
        e2e::press_key("ctrl+a");
        e2e::type_text(text.string());
        ASSERT_TRUE(e2e::wait_for_page(window));
    }

    enum class InstallEnd { Done, Refused, NotYet };

    // Waits until the install has ended: the done page or the error box shows, and the page is
    // done drawing.
    static InstallEnd install_end(e2e::WindowInfo const& window)
    {
        auto end = InstallEnd::NotYet;
        bool ended = test::poll_until(
            [&] {
                auto shown = e2e::read_window(window);
                if (shown && count_of(*shown, done_badge) > 1000)
                    end = InstallEnd::Done;
                else if (shown && count_of(*shown, error_box) > 4000)
                    end = InstallEnd::Refused;
                return end != InstallEnd::NotYet;
            },
            install_limit, 100ms);
        EXPECT_TRUE(ended) << "the install did not end within " << install_limit.count() << " s";
        return ended && e2e::wait_for_page(window) ? end : InstallEnd::NotYet;
    }

    std::unique_ptr<e2e::Program> m_setup;
    e2e::XWindows m_windows;
    test::FakeStatusNotifierHost m_host;
};

} // namespace

TEST_F(SetupWizard, InstallsThePackageWithTheChosenSettingsAndStartsTheProgramWithThem)
{
    auto window = start_setup();
    ASSERT_TRUE(window);

    // Step 1: the install folder, typed over the proposed one.
    ASSERT_NO_FATAL_FAILURE(fill_path_field(*window, install_folder));
    e2e::save_window_screenshot(window->id, "1-install-folder");
    ASSERT_NO_FATAL_FAILURE(point_at_primary_button(*window));
    ASSERT_NO_FATAL_FAILURE(click_and_wait(*window));

    // Step 2: a click sets the key picker listening; it takes the next combination pressed.
    ASSERT_NO_FATAL_FAILURE(point_at_white_box(*window));
    ASSERT_NO_FATAL_FAILURE(click_and_wait(*window));
    ASSERT_NO_FATAL_FAILURE(act_and_wait(*window, [] { e2e::press_key("ctrl+shift+q"); }));
    e2e::save_window_screenshot(window->id, "2-hotkey");
    ASSERT_NO_FATAL_FAILURE(point_at_primary_button(*window));
    ASSERT_NO_FATAL_FAILURE(click_and_wait(*window));

    // Step 3: a screenshots folder that cannot be made (below a file); past its browse button,
    // start at login goes on and usage statistics (proposed on) go off.
    std::ofstream(home() / "a file");
    ASSERT_NO_FATAL_FAILURE(fill_path_field(*window, home() / "a file/Shots"));
    for (auto const* key : { "Tab", "Tab", "space", "Tab", "space" })
        e2e::press_key(key);
    ASSERT_TRUE(e2e::wait_for_page(*window));
    e2e::save_window_screenshot(window->id, "3-screenshots-folder");

    // The refusal is shown on the step, before anything is installed or handed over.
    ASSERT_NO_FATAL_FAILURE(point_at_primary_button(*window));
    e2e::click();
    ASSERT_EQ(install_end(*window), InstallEnd::Refused);
    e2e::save_window_screenshot(window->id, "3-refused");
    EXPECT_FALSE(std::filesystem::exists(install_folder));
    EXPECT_EQ(registry_section(user_registry(), "Software\\Quillmark"),
              std::vector<std::string> {});

    // Put right, the same step installs; as root the package runs without pkexec.
    ASSERT_NO_FATAL_FAILURE(fill_path_field(*window, screenshots_folder));
    e2e::save_window_screenshot(window->id, "3-screenshots-folder-corrected");
    // The press takes the error box away.
    ASSERT_NO_FATAL_FAILURE(point_at_primary_button(*window));
    ASSERT_NO_FATAL_FAILURE(click_and_wait(*window));
    ASSERT_EQ(install_end(*window), InstallEnd::Done);
    e2e::save_window_screenshot(window->id, "4-done");

    EXPECT_EQ(content(installed_program()), content(packed_main_program()));
    EXPECT_TRUE(std::filesystem::is_directory(screenshots_folder));
    EXPECT_EQ(registry_section(user_registry(), "Software\\Quillmark"),
              (std::vector<std::string> { "\"Hotkey\"=\"" + hotkey + "\"",
                                          "\"Screenshots\"=\"" + screenshots_folder.string() + "\"",
                                          "\"Telemetry\"=dword:00000000" }));
    EXPECT_EQ(
        registry_section(user_registry(), "Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
        std::vector<std::string> { "\"Quillmark\"=\"\\\"" + installed_program().string() +
                                   "\\\" --tray\"" });
    EXPECT_EQ(content(autostart_entry()),
              "[Desktop Entry]\nType=Application\nName=Quillmark\nExec=\"" +
                  installed_program().string() + "\" --tray\n");
    // The package and its private folder are gone.
    EXPECT_EQ(setup_folders_in("/mnt/tmp"), "");

    // "Открыть Quillmark" starts the installed program and ends the setup program.
    ASSERT_NO_FATAL_FAILURE(point_at_primary_button(*window));
    e2e::click();
    EXPECT_EQ(m_setup->wait_for_exit(start_limit), 0) << m_setup->standard_error();
    auto item = m_host.wait_for_item(start_limit);
    // Its start-up is over once its tray item has answered.
    ASSERT_TRUE(item && m_host.menu(*item));
    EXPECT_EQ(platform::processes_running_program(installed_program()).size(), 1u);

    // It holds the chosen hotkey, not PrintScreen; the chosen hotkey starts a capture, and a
    // region of it is saved into the chosen folder.
    EXPECT_FALSE(e2e::is_key_free("q", control_and_shift));
    EXPECT_TRUE(e2e::is_key_free("Print"));
    e2e::press_key("ctrl+shift+q");
    auto editor = m_windows.wait_for_window(e2e::editor_window_title, e2e::WindowState::Viewable,
                                            start_limit);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(e2e::wait_for_page(*editor, 400ms, start_limit));
    e2e::focus_window(editor->id);
    e2e::drag(200, 200, 600, 500);
    e2e::press_key("ctrl+s");
    ASSERT_TRUE(m_windows.wait_for_window(e2e::editor_window_title, e2e::WindowState::Unmapped,
                                          start_limit));
    EXPECT_TRUE(e2e::wait_for_file_in(screenshots_folder, start_limit));

    // "Выход" ends it and everything it started: nothing is left of the setup program's
    // process group.
    ASSERT_TRUE(m_host.click_menu_entry(*item, "Выход"));
    EXPECT_TRUE(m_host.wait_for_no_items(start_limit));
    EXPECT_TRUE(test::poll_until([&] { return ::kill(-m_setup->pid(), 0) != 0 && errno == ESRCH; },
                                 start_limit))
        << "processes of the setup program's group still run";
    EXPECT_TRUE(platform::processes_running_program(installed_program()).empty());
}
