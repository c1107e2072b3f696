// The settings window's page driven from the keyboard, as a user without a mouse would.
#include "platform/autostart.h"
#include "tests/e2e/support/input.h"
#include "tests/e2e/support/key_grab_probe.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/screenshots.h"
#include "tests/e2e/support/status_line.h"
#include "tests/e2e/support/tray_program_test.h"
#include "tests/support/file_bytes.h"
#include "tests/support/poll_until.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace {

using namespace e2e;

class ProgramSettingsPage : public TrayProgramTest {
  protected:
    // Starts the program with its settings window open and waits until its page takes input.
    std::optional<WindowInfo> open_settings(ProgramOptions options = {})
    {
        m_ready = start_ready(std::move(options));
        if (!m_ready)
            return std::nullopt;
        auto window = windows().wait_for_window(settings_window_title, WindowState::Viewable);
        if (!window || !wait_for_page(*window))
            return std::nullopt;
        return window;
    }

    // Switches start at login over with the keyboard.
    void toggle_start_at_login(WindowInfo const& window)
    {
        // The toggle is the sixth control in the tab order.
        for (int i = 0; i < 6; ++i)
            press_key("Tab");
        ASSERT_TRUE(wait_for_page(window));
        press_key("space");
    }

    std::optional<ReadyProgram> m_ready;
};

// The Exec line of an autostart entry that starts the program file into the tray. A path with
// blanks (a checkout or TMPDIR may hold them) is quoted as desktop entries quote it.
std::string tray_exec_line(std::filesystem::path const& program)
{
    return "\nExec=" + platform::desktop_exec_value({ program.string(), "--tray" }) + "\n";
}

} // namespace

TEST_F(ProgramSettingsPage, EscapeAndTheCloseButtonHideTheWindowToTheTray)
{
    struct Case {
        char const* name;
        std::function<void()> keys;
    };
    Case const cases[] = {
        { "Escape", [] { press_key("Escape"); } },
        // The close button is the first control in the tab order.
        { "the close button", [] {
             press_key("Tab");
             press_key("space");
         } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open_settings());
        c.keys();
        EXPECT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Unmapped));
        ASSERT_TRUE(quit(*m_ready));
    }
}

TEST_F(ProgramSettingsPage, TheCaptureButtonStartsACapture)
{
    ASSERT_TRUE(open_settings());
    // The capture button is the last control in the tab order.
    press_key("shift+Tab");
    press_key("space");
    auto editor = windows().wait_for_window(editor_window_title, WindowState::Viewable);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->width, windows().screen_width());
    EXPECT_EQ(editor->height, windows().screen_height());
    EXPECT_FALSE(is_viewable(settings_window_title));
}

TEST_F(ProgramSettingsPage, ANewHotkeyIsSavedAndTakesOverFromPrintScreen)
{
    auto window = open_settings();
    ASSERT_TRUE(window);
    EXPECT_FALSE(is_key_free("Print"));
    // The hotkey button comes after the close button; pressing it waits for the new key.
    press_key("Tab");
    press_key("Tab");
    ASSERT_TRUE(wait_for_page(*window));
    auto before = read_window(*window);
    ASSERT_TRUE(before);
    press_key("space");
    ASSERT_TRUE(wait_for_change(*window, *before)) << "the hotkey button did not change";
    ASSERT_TRUE(wait_for_page(*window));
    press_key("ctrl+alt+p");

    std::filesystem::path home = std::getenv("HOME");
    std::filesystem::path data = std::getenv("XDG_DATA_HOME");
    auto const expected = "{\n  \"hotkey\": \"Control+Alt+KeyP\",\n  \"folder\": \"" +
                          (home / "Quillmark/Screenshots").string() +
                          "\",\n  \"autostart\": false,\n  \"telemetry\": false\n}";
    std::string written;
    EXPECT_TRUE(test::poll_until(
        [&] {
            written = test::file_bytes(data / "Quillmark/settings.json");
            return written == expected;
        },
        20s))
        << written;
    // The program let PrintScreen go for the new hotkey.
    EXPECT_TRUE(test::poll_until([] { return is_key_free("Print"); }, 20s))
        << "PrintScreen is still held";
    ASSERT_TRUE(wait_for_page(*window));
    save_screenshot("new hotkey");

    press_key("ctrl+alt+p");
    EXPECT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Viewable));
}

TEST_F(ProgramSettingsPage, StartAtLoginWritesTheAutostartEntryAndTakesItBack)
{
    auto window = open_settings();
    ASSERT_TRUE(window);
    std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
    auto entry = config / "autostart/Quillmark.desktop";
    toggle_start_at_login(*window);
    // The login session runs the program as the entry says, into the tray.
    auto exec = tray_exec_line(program_path());
    std::string written;
    EXPECT_TRUE(test::poll_until(
        [&] {
            written = test::file_bytes(entry);
            return written.find(exec) != std::string::npos;
        },
        20s))
        << entry << ":\n" << written;
    EXPECT_TRUE(written.starts_with("[Desktop Entry]\n")) << written;
    EXPECT_NE(written.find("\nType=Application\n"), std::string::npos) << written;
    std::filesystem::path data = std::getenv("XDG_DATA_HOME");
    EXPECT_TRUE(test::poll_until(
        [&] {
            written = test::file_bytes(data / "Quillmark/settings.json");
            return written.find("\"autostart\": true") != std::string::npos;
        },
        20s))
        << written;
    ASSERT_TRUE(wait_for_page(*window));
    save_screenshot("on");

    press_key("space");
    EXPECT_TRUE(test::poll_until([&] { return !std::filesystem::exists(entry); }, 20s))
        << entry << " is still there";
}

TEST_F(ProgramSettingsPage, StartAtLoginNamesTheProgramFileAfterItWasReplaced)
{
    // A program file of its own, replaced while it runs as an upgrade or a rebuild replaces it:
    // a new file renamed over the old one.
    test::TempDir folder;
    auto program = folder / "quillmark";
    std::filesystem::copy_file(program_path(), program);
    auto window = open_settings({ .program = program });
    ASSERT_TRUE(window);
    std::filesystem::copy_file(program_path(), folder / "quillmark.new");
    std::filesystem::rename(folder / "quillmark.new", program);
    auto link =
        std::filesystem::read_symlink("/proc/" + std::to_string(m_ready->program->pid()) + "/exe");
    ASSERT_EQ(link, program.string() + " (deleted)") << "the file was not replaced";

    toggle_start_at_login(*window);

    std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
    auto entry = config / "autostart/Quillmark.desktop";
    std::string written;
    // The entry is written after the Run value.
    EXPECT_TRUE(test::poll_until(
        [&] {
            written = test::file_bytes(entry);
            return written.find(" --tray\n") != std::string::npos;
        },
        20s))
        << entry << " was not written: " << written;
    EXPECT_NE(written.find(tray_exec_line(program)), std::string::npos) << written;
    written = test::file_bytes(config / "quillmark/HKEY_CURRENT_USER.reg");
    EXPECT_NE(written.find("\n\"Quillmark\"=\"\\\"" + program.string() + "\\\" --tray\"\n"),
              std::string::npos)
        << written;
}

namespace {

// The rows of the two switches in the window (page pixels at text scale 1), where a point left of
// the switch's middle shows its knob while off and its accent colour while on.
constexpr int switch_x = 387, switch_click_x = 397;
constexpr int start_at_login_row = 267, statistics_row = 320;

// Whether the switch in that row shows on or off now; none while it shows neither.
std::optional<bool> switch_shows_on(WindowInfo const& window, int row)
{
    auto pixel = read_screen(window.x + switch_x, window.y + row, 1, 1);
    if (!pixel)
        return std::nullopt;
    if (pixel->at(0, 0) == Rgb { 0x00, 0x68, 0xf2 })
        return true;
    if (pixel->at(0, 0) == Rgb { 0xff, 0xff, 0xff })
        return false;
    return std::nullopt;
}

void click_switch(WindowInfo const& window, int row)
{
    move_pointer(window.x + switch_click_x, window.y + row);
    click();
}

// Where the case's program keeps start at login and the settings.
struct StoreFiles {
    std::filesystem::path autostart_folder, entry, registry, settings_file;
};

StoreFiles store_files()
{
    std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path data = std::getenv("XDG_DATA_HOME");
    return { config / "autostart", config / "autostart/Quillmark.desktop",
             config / "quillmark/HKEY_CURRENT_USER.reg", data / "Quillmark/settings.json" };
}

} // namespace

// Start at login switched on in the window, then off with the desktop's own tools while the
// program runs. Shown again, the window shows it off, and a save of the statistics switch leaves
// the entry as the desktop left it; switched on again in the window, the Run value and the entry
// are in step.
TEST_F(ProgramSettingsPage, StartAtLoginSwitchedOffByTheDesktopStaysOffAfterTheNextSave)
{
    auto const [autostart, entry, registry, settings_file] = store_files();
    auto const run_value = "\n\"Quillmark\"=\"\\\"" + program_path().string() + "\\\" --tray\"\n";
    auto const exec = tray_exec_line(program_path());
    auto entry_starts = [&] {
        auto written = test::file_bytes(entry);
        return written.find(exec) != std::string::npos &&
               written.find("Hidden=true") == std::string::npos &&
               written.find("X-GNOME-Autostart-enabled=false") == std::string::npos;
    };
    auto holds = [](std::filesystem::path const& file, std::string const& text) {
        return test::file_bytes(file).find(text) != std::string::npos;
    };
    auto add_line = [&entry](std::string line) {
        return [&entry, line] { std::ofstream(entry, std::ios::app) << line; };
    };
    struct Case {
        char const* what;
        std::function<void()> switch_off;
    };
    Case const cases[] = {
        { "switched off in the startup tool", add_line("X-GNOME-Autostart-enabled=false\n") },
        { "deleted as the desktop deletes it", add_line("Hidden=true\n") },
        { "its file removed", [&entry] { std::filesystem::remove(entry); } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto const& file : { entry, registry, settings_file })
            std::filesystem::remove(file);
        auto window = open_settings();
        ASSERT_TRUE(window);
        click_switch(*window, start_at_login_row);
        ASSERT_TRUE(test::poll_until(entry_starts, 20s)) << test::file_bytes(entry);
        ASSERT_TRUE(
            test::poll_until([&] { return holds(settings_file, "\"autostart\": true"); }, 20s));

        c.switch_off();
        auto const left = test::file_bytes(entry);
        request_close(settings_window_title);
        ASSERT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Unmapped));
        ASSERT_TRUE(m_host.activate(m_ready->item));
        window = windows().wait_for_window(settings_window_title, WindowState::Viewable);
        ASSERT_TRUE(window && wait_for_page(*window));
        EXPECT_TRUE(test::poll_until(
            [&] { return switch_shows_on(*window, start_at_login_row) == false; }, 20s))
            << "the window shown again does not show start at login off";

        click_switch(*window, statistics_row);
        std::string saved;
        EXPECT_TRUE(test::poll_until(
            [&] {
                saved = test::file_bytes(settings_file);
                return saved.find("\"telemetry\": true") != std::string::npos;
            },
            20s))
            << saved;
        EXPECT_NE(saved.find("\"autostart\": false"), std::string::npos) << saved;
        EXPECT_EQ(test::file_bytes(entry), left) << "the save changed the entry";
        EXPECT_EQ(std::filesystem::exists(entry), !left.empty());
        EXPECT_TRUE(holds(registry, run_value)) << test::file_bytes(registry);
        ASSERT_TRUE(wait_for_page(*window));
        EXPECT_EQ(switch_shows_on(*window, start_at_login_row), false);
        EXPECT_EQ(switch_shows_on(*window, statistics_row), true);
        save_screenshot(std::string("start at login ") + c.what + ", statistics saved");

        click_switch(*window, start_at_login_row);
        EXPECT_TRUE(test::poll_until(entry_starts, 20s)) << test::file_bytes(entry);
        EXPECT_TRUE(
            test::poll_until([&] { return holds(settings_file, "\"autostart\": true"); }, 20s))
            << test::file_bytes(settings_file);
        EXPECT_TRUE(holds(registry, run_value)) << test::file_bytes(registry);
        ASSERT_TRUE(wait_for_page(*window));
        EXPECT_EQ(switch_shows_on(*window, start_at_login_row), true);
        ASSERT_TRUE(quit(*m_ready));
    }
}

// Start at login switched where the autostart folder has become read-only (a read-only mount for
// root, a folder this user may not write): on, then, after the folder is writable again and on
// went through, off. Each time the window shows the error, its switch goes back to what the
// session will do, and the Run value, the entry and the settings file stay as they were.
TEST_F(ProgramSettingsPage, StartAtLoginThatCannotBeChangedShowsTheErrorAndWhatTheSessionWillDo)
{
    auto const [autostart, entry, registry, settings_file] = store_files();
    auto bytes = [](std::filesystem::path const& file) {
        return std::filesystem::exists(file) ? std::optional(test::file_bytes(file)) : std::nullopt;
    };
    auto stores = [&] { return std::tuple(bytes(registry), bytes(entry), bytes(settings_file)); };
    std::filesystem::create_directories(autostart);
    // The program shares the mount namespace in which the folder is made read-only later.
    ASSERT_TRUE(test::enter_private_mounts());
    auto window = open_settings();
    ASSERT_TRUE(window);

    for (bool on : { true, false }) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        auto const before = stores();
        {
            test::ReadOnlyFolder locked(autostart);
            ASSERT_TRUE(locked.made());
            click_switch(*window, start_at_login_row);
            EXPECT_TRUE(test::poll_until([&] { return shows_an_error(*window); }, 20s))
                << "the window shows no error";
            ASSERT_TRUE(wait_for_page(*window));
            EXPECT_EQ(switch_shows_on(*window, start_at_login_row), !on);
            EXPECT_TRUE(stores() == before) << "a store changed";
            save_screenshot(std::string("start at login ") + (on ? "on" : "off") +
                            " in a read-only folder");
        }
        if (!on)
            break;
        // Writable again, the same switch goes through.
        click_switch(*window, start_at_login_row);
        EXPECT_TRUE(test::poll_until([&] { return std::filesystem::exists(entry); }, 20s))
            << entry << " was not written";
        ASSERT_TRUE(wait_for_page(*window));
        EXPECT_EQ(switch_shows_on(*window, start_at_login_row), true);
        EXPECT_FALSE(shows_an_error(*window));
    }
    ASSERT_TRUE(quit(*m_ready));
}

TEST_F(ProgramSettingsPage, ADamagedRegistryFileIsSetAsideAndSavingWorksAgain)
{
    std::filesystem::path config = std::getenv("XDG_CONFIG_HOME");
    auto registry = config / "quillmark/HKEY_CURRENT_USER.reg";
    std::string const damaged = "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_CURRENT_USER\\Software\\Setup]\n\"Language\"=\"ru\"\n"
                                "[HKEY_CURRENT_USER\\Software\\Quillmark]\n"
                                "\"Hotkey\"=\"PrintScreen\n";
    std::filesystem::create_directories(registry.parent_path());
    {
        std::ofstream(registry, std::ios::binary) << damaged;
    }
    auto window = open_settings();
    ASSERT_TRUE(window);
    toggle_start_at_login(*window);

    // Start at login is the save's last store.
    EXPECT_TRUE(test::poll_until(
        [&] { return std::filesystem::exists(config / "autostart/Quillmark.desktop"); }, 20s))
        << "the save did not go through";
    std::filesystem::path data = std::getenv("XDG_DATA_HOME");
    auto written = test::file_bytes(data / "Quillmark/settings.json");
    EXPECT_NE(written.find("\"autostart\": true"), std::string::npos) << written;
    std::vector<std::filesystem::path> copies;
    for (auto const& entry : std::filesystem::directory_iterator(registry.parent_path()))
        if (entry.path().filename().string().starts_with("HKEY_CURRENT_USER.reg.damaged-"))
            copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(test::file_bytes(copies[0]), damaged);
    written = test::file_bytes(registry);
    EXPECT_NE(written.find("[HKEY_CURRENT_USER\\Software\\Setup]\n\"Language\"=\"ru\"\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("\n\"Quillmark\"=\"\\\"" + program_path().string()), std::string::npos)
        << written;
    // The status line names both files (for review: the page's text is not read here).
    ASSERT_TRUE(wait_for_page(*window));
    save_screenshot("damaged registry file set aside");
}
