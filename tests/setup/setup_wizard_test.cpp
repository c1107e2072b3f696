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
#include "tests/e2e/support/other_buttons.h"
#include "tests/e2e/support/program.h"
#include "tests/e2e/support/program_test.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/screenshots.h"
#include "tests/e2e/support/window_maps.h"
#include "tests/e2e/support/x_windows.h"
#include "tests/support/fake_status_notifier_host.h"
#include "tests/support/poll_until.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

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

// Where the page lays its controls out in the window.
namespace at {
constexpr e2e::Place close { 421, 37 };
constexpr e2e::Place next { 375, 355 };
constexpr e2e::Place back { 66, 355 };
constexpr e2e::Place counter { 230, 355 };      // "1 из 3" between them: no control
constexpr e2e::Place folder_label { 100, 141 }; // "Папка программы", "Папка скриншотов"
constexpr e2e::Place browse { 412, 175 };
constexpr e2e::Place key_picker { 230, 177 };
constexpr e2e::Place startup_label { 100, 220 };
constexpr e2e::Place startup_switch { 417, 220 };
constexpr e2e::Place statistics_label { 100, 263 };
constexpr e2e::Place statistics_switch { 417, 279 };
} // namespace at

// A switch, label or button of a step, and a place whose hover look tells that the page has
// followed the pointer there (the close button, or for that one the primary button).
struct Control {
    char const* name;
    e2e::Place place;
    e2e::Place anchor = at::close;
};

Control const close_button { "the close button", at::close, at::next };
Control const primary_button { "the primary button", at::next };
Control const back_button { "the back button", at::back };

std::vector<Control> const install_step { close_button,
                                          { "the label of the install folder", at::folder_label },
                                          { "the install folder's browse button", at::browse },
                                          primary_button };
std::vector<Control> const hotkey_step {
    close_button, { "the key picker", at::key_picker }, back_button, primary_button
};
std::vector<Control> const options_step {
    close_button,
    { "the label of the screenshots folder", at::folder_label },
    { "the screenshots folder's browse button", at::browse },
    { "the label of start at login", at::startup_label },
    { "the switch of start at login", at::startup_switch },
    { "the label of usage statistics", at::statistics_label },
    { "the switch of usage statistics", at::statistics_switch },
    back_button,
    primary_button,
};
std::vector<Control> const done_page { close_button, primary_button };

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

    // The registry values handed over by an install with the hotkey, the screenshots folder,
    // usage statistics off and start at login on.
    static void expect_handed_over(std::string const& chosen_hotkey)
    {
        EXPECT_EQ(
            registry_section(user_registry(), "Software\\Quillmark"),
            (std::vector<std::string> { "\"Hotkey\"=\"" + chosen_hotkey + "\"",
                                        "\"Screenshots\"=\"" + screenshots_folder.string() + "\"",
                                        "\"Telemetry\"=dword:00000000" }));
        EXPECT_EQ(
            registry_section(user_registry(), "Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
            std::vector<std::string> { "\"Quillmark\"=\"\\\"" + installed_program().string() +
                                       "\\\" --tray\"" });
    }

    // Middle, right, back and forward clicks on each control, each followed by Space and Enter:
    // the page shows nothing other than before, no window comes onto the screen, nothing is
    // installed or started, and the setup program runs on. A left click between the footer's
    // buttons first takes the focus from the control that had it.
    void expect_other_buttons_do_nothing(e2e::WindowInfo const& window,
                                         std::vector<Control> const& controls)
    {
        ASSERT_NO_FATAL_FAILURE(point_at(window, at::counter.x, at::counter.y));
        e2e::click();
        for (auto const& control : controls) {
            SCOPED_TRACE(control.name);
            bool const installed = std::filesystem::exists(installed_program());
            e2e::WindowMaps maps;
            for (int button : e2e::other_buttons)
                EXPECT_TRUE(e2e::click_shows_nothing(window, control.place, control.anchor, button,
                                                     e2e::AfterClick::SpaceAndEnter))
                    << "button " << button;
            EXPECT_EQ(maps.mapped(), std::vector<unsigned long> {})
                << "windows came onto the screen";
            EXPECT_EQ(std::filesystem::exists(installed_program()), installed);
            EXPECT_TRUE(platform::processes_running_program(installed_program()).empty());
            ASSERT_TRUE(m_setup->is_running()) << m_setup->standard_error();
        }
    }

    // A left click on the place, and the page shows something else.
    static void left_click(e2e::WindowInfo const& window, e2e::Place place)
    {
        ASSERT_NO_FATAL_FAILURE(point_at(window, place.x, place.y));
        ASSERT_NO_FATAL_FAILURE(click_and_wait(window));
    }

    // A left click on a label of a path field focuses the field; the path typed then replaces
    // what it holds.
    static void fill_path_through_label(e2e::WindowInfo const& window, path const& text)
    {
        ASSERT_NO_FATAL_FAILURE(left_click(window, at::folder_label));
        e2e::press_key("ctrl+a");
        e2e::type_text(text.string());
        ASSERT_TRUE(e2e::wait_for_page(window));
    }

    // A left click on the browse button opens the folder dialog; Escape there closes it.
    void browse_and_cancel(e2e::WindowInfo const& window)
    {
        e2e::WindowMaps maps;
        ASSERT_NO_FATAL_FAILURE(point_at(window, at::browse.x, at::browse.y));
        e2e::click();
        std::vector<unsigned long> mapped;
        ASSERT_TRUE(test::poll_until(
            [&] {
                mapped = maps.mapped();
                return !mapped.empty();
            },
            start_limit))
            << "no folder dialog came onto the screen";
        auto const dialog = mapped.front();
        e2e::focus_window(dialog);
        e2e::press_key("Escape");
        EXPECT_TRUE(test::poll_until(
            [&] {
                return std::ranges::none_of(m_windows.viewable_windows(),
                                            [&](auto const& shown) { return shown.id == dialog; });
            },
            start_limit))
            << "the folder dialog stayed";
        e2e::focus_window(window.id);
        ASSERT_TRUE(e2e::wait_for_page(window));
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
    expect_handed_over(hotkey);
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

// A user who clicks the middle, the right, the back or the forward button, on purpose or not,
// gets nothing from it on any step, nor from Space or Enter after it: no switch changes, no step
// changes, no folder dialog, no install, no start. Each control does its part for the left
// button, and the install hands over what those clicks chose.
TEST_F(SetupWizard, OnlyTheLeftButtonActivatesTheControlsOfEveryStep)
{
    auto window = start_setup();
    ASSERT_TRUE(window);

    ASSERT_NO_FATAL_FAILURE(expect_other_buttons_do_nothing(*window, install_step));
    ASSERT_NO_FATAL_FAILURE(fill_path_through_label(*window, install_folder));
    ASSERT_NO_FATAL_FAILURE(browse_and_cancel(*window));
    ASSERT_NO_FATAL_FAILURE(left_click(*window, at::next));

    ASSERT_NO_FATAL_FAILURE(expect_other_buttons_do_nothing(*window, hotkey_step));
    // The key picker listens, and Escape stops it; back to the first step and forward again.
    ASSERT_NO_FATAL_FAILURE(left_click(*window, at::key_picker));
    ASSERT_NO_FATAL_FAILURE(act_and_wait(*window, [] { e2e::press_key("Escape"); }));
    ASSERT_NO_FATAL_FAILURE(left_click(*window, at::back));
    ASSERT_NO_FATAL_FAILURE(left_click(*window, at::next));
    ASSERT_NO_FATAL_FAILURE(left_click(*window, at::next));

    ASSERT_NO_FATAL_FAILURE(expect_other_buttons_do_nothing(*window, options_step));
    ASSERT_NO_FATAL_FAILURE(fill_path_through_label(*window, screenshots_folder));
    ASSERT_NO_FATAL_FAILURE(browse_and_cancel(*window));
    // Start at login on, off and on; statistics (proposed on) off, on and off.
    for (auto control : { at::startup_label, at::startup_switch, at::startup_label,
                          at::statistics_label, at::statistics_switch, at::statistics_label })
        ASSERT_NO_FATAL_FAILURE(left_click(*window, control));
    ASSERT_NO_FATAL_FAILURE(left_click(*window, at::back));
    ASSERT_NO_FATAL_FAILURE(left_click(*window, at::next));
    ASSERT_NO_FATAL_FAILURE(point_at_primary_button(*window));
    e2e::click();
    ASSERT_EQ(install_end(*window), InstallEnd::Done);
    expect_handed_over("PrintScreen");

    ASSERT_NO_FATAL_FAILURE(expect_other_buttons_do_nothing(*window, done_page));
    // "Открыть Quillmark" starts the installed program and ends the setup program.
    ASSERT_NO_FATAL_FAILURE(point_at_primary_button(*window));
    e2e::click();
    EXPECT_EQ(m_setup->wait_for_exit(start_limit), 0) << m_setup->standard_error();
    auto item = m_host.wait_for_item(start_limit);
    ASSERT_TRUE(item && m_host.menu(*item));
}

TEST_F(SetupWizard, OnlyTheLeftButtonClosesTheSetupProgram)
{
    auto window = start_setup();
    ASSERT_TRUE(window);
    ASSERT_NO_FATAL_FAILURE(expect_other_buttons_do_nothing(*window, { close_button }));
    ASSERT_NO_FATAL_FAILURE(point_at(*window, at::close.x, at::close.y));
    e2e::click();
    EXPECT_EQ(m_setup->wait_for_exit(start_limit), 0) << m_setup->standard_error();
}
