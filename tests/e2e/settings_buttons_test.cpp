// The settings window under the mouse's other buttons: a middle, right, back or forward click on
// any switch, label or button of its page, and Space and Enter after it, change no stored value,
// write no autostart entry and start nothing, while a left click on the same place does what the
// control is for.
#include "tests/e2e/support/input.h"
#include "tests/e2e/support/key_grab_probe.h"
#include "tests/e2e/support/other_buttons.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/tray_program_test.h"
#include "tests/e2e/support/window_maps.h"
#include "tests/support/file_bytes.h"
#include "tests/support/poll_until.h"
#include "tests/support/release_publisher.h"
#include "tests/support/shell_word.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace e2e;
using std::filesystem::path;

// What a left click on a control does.
enum class Effect {
    HidesTheWindow,
    ListensForAHotkey,
    ResetsTheHotkey,
    OpensTheFolderDialog,
    OpensTheFolder,
    StartsAtLogin,
    SendsStatistics,
    ChecksForUpdates,
    StartsACapture,
    ClosesTheUpdateDialog,
    InstallsTheUpdate,
};

// Whether the page shows the update dialog offering an update when the clicks begin.
enum class Dialog { Closed, OffersAnUpdate };

// A control where the page lays it out in the window (at scale 1), and a place whose hover look
// tells that the page has followed the pointer there (Place in other_buttons.h).
struct Control {
    char const* name;
    Place place;
    Place anchor;
    Effect effect;
    Dialog dialog = Dialog::Closed;
};

constexpr Place close_button { 401, 37 };
constexpr Place capture_button { 220, 408 };
constexpr Place later_button { 223, 263 };
constexpr Place install_button { 319, 263 };

Control const controls[] = {
    { "CloseButton", close_button, capture_button, Effect::HidesTheWindow },
    { "HotkeyButton", { 109, 155 }, close_button, Effect::ListensForAHotkey },
    { "ResetButton", { 397, 145 }, close_button, Effect::ResetsTheHotkey },
    { "ChangeFolderButton", { 323, 213 }, close_button, Effect::OpensTheFolderDialog },
    { "OpenFolderButton", { 397, 213 }, close_button, Effect::OpensTheFolder },
    { "StartAtLoginLabel", { 100, 267 }, close_button, Effect::StartsAtLogin },
    { "StartAtLoginSwitch", { 397, 267 }, close_button, Effect::StartsAtLogin },
    { "StatisticsLabel", { 100, 310 }, close_button, Effect::SendsStatistics },
    { "StatisticsSwitch", { 397, 319 }, close_button, Effect::SendsStatistics },
    { "UpdatesButton", { 348, 364 }, close_button, Effect::ChecksForUpdates },
    { "CaptureButton", capture_button, close_button, Effect::StartsACapture },
    { "LaterButton", later_button, install_button, Effect::ClosesTheUpdateDialog,
      Dialog::OffersAnUpdate },
    { "InstallButton", install_button, later_button, Effect::InstallsTheUpdate,
      Dialog::OffersAnUpdate },
};

// For the names of failed cases.
void PrintTo(Control const& control, std::ostream* out)
{
    *out << control.name;
}

// Held by the program while no hotkey is being chosen: X's ControlMask | Mod1Mask with "p".
constexpr unsigned control_and_alt = (1u << 2) | (1u << 3);

// What the user's machine keeps of the program's doings, and what it shows.
struct Kept {
    std::string settings;
    std::string registry;
    std::string autostart_entry;
    bool folder_made = false;
    std::string folder_opened; // the arguments of the desktop's opener, one a line
    bool hotkey_held = false;
    bool window_shown = false;
    std::size_t package_requests = 0;
    bool operator==(Kept const&) const = default;
};

std::ostream& operator<<(std::ostream& out, Kept const& kept)
{
    return out << "settings.json: " << kept.settings << "\nregistry: " << kept.registry
               << "\nautostart entry: " << kept.autostart_entry
               << "\nfolder made: " << kept.folder_made << "\nfolder opened: " << kept.folder_opened
               << "\nhotkey held: " << kept.hotkey_held << "\nwindow shown: " << kept.window_shown
               << "\npackage requests: " << kept.package_requests;
}

class ProgramSettingsButtons : public TrayProgramTest, public testing::WithParamInterface<Control> {
  protected:
    void SetUp() override
    {
        TrayProgramTest::SetUp();
        // A hotkey other than PrintScreen, so that a reset shows, and a folder not made yet.
        std::filesystem::create_directories(settings_file().parent_path());
        std::ofstream(settings_file())
            << "{\"hotkey\": \"Control+Alt+KeyP\", \"folder\": \"" << shots_folder().string()
            << "\", \"autostart\": false, \"telemetry\": false}";
        // The desktop's opener, in its place: it notes what it was asked to open.
        m_tools.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " +
                                      test::shell_word((m_tools / "opened").string()) + "\n");
        std::filesystem::permissions(m_tools / "xdg-open", std::filesystem::perms::owner_all);
    }

    static path settings_file()
    {
        return path(std::getenv("XDG_DATA_HOME")) / "Quillmark/settings.json";
    }
    static path registry_file()
    {
        return path(std::getenv("XDG_CONFIG_HOME")) / "quillmark/HKEY_CURRENT_USER.reg";
    }
    static path autostart_entry()
    {
        return path(std::getenv("XDG_CONFIG_HOME")) / "autostart/Quillmark.desktop";
    }
    static path shots_folder() { return path(std::getenv("HOME")) / "Shots"; }

    // Starts the program and waits until its settings window shows the page ready for input:
    // at once, or, for the update dialog, once the program's first look for updates has found
    // one and opened the window with the dialog offering it.
    std::optional<WindowInfo> open_settings(Dialog dialog)
    {
        ProgramOptions options { .environment = { { "PATH", m_tools.path().string() + ":" +
                                                                std::getenv("PATH") } } };
        auto limit = 30s;
        if (dialog == Dialog::OffersAnUpdate) {
            auto& publisher = m_publisher.emplace();
            publisher.publish("2.2.0", "#!/bin/sh\nexit 0\n");
            options.arguments = { "--tray" };
            options.environment.insert(
                options.environment.end(),
                { { "QUILLMARK_UPDATE_ENDPOINT", publisher.manifest_url() },
                  { "QUILLMARK_UPDATE_PUBKEY", publisher.key.public_key_base64() },
                  { "QUILLMARK_UPDATE_CA_FILE", publisher.server.ca_file().string() } });
            limit = 60s;
        }
        if (!start_ready(std::move(options)))
            return std::nullopt;
        auto window =
            windows().wait_for_window(settings_window_title, WindowState::Viewable, limit);
        if (!window || !wait_for_page(*window))
            return std::nullopt;
        return window;
    }

    Kept kept() const
    {
        Kept now { .settings = test::file_bytes(settings_file()),
                   .registry = test::file_bytes(registry_file()),
                   .autostart_entry = test::file_bytes(autostart_entry()),
                   .folder_made = std::filesystem::exists(shots_folder()),
                   .folder_opened = m_tools.read("opened"),
                   .hotkey_held = !is_key_free("p", control_and_alt),
                   .window_shown = is_viewable(settings_window_title) };
        if (m_publisher)
            now.package_requests = std::ranges::count(m_publisher->server.requests(), "/package",
                                                      &test::ReceivedRequest::path);
        return now;
    }

    // Waits (bounded) until the effect of a left click shows; before is what the window showed
    // with the pointer on the control, just before the click.
    bool took_effect(Effect effect, WindowInfo const& window, Image const& before) const
    {
        auto settings_hold = [&](std::string const& text) {
            return test::poll_until(
                [&] { return test::file_bytes(settings_file()).find(text) != std::string::npos; },
                20s);
        };
        switch (effect) {
        case Effect::HidesTheWindow:
            return windows()
                .wait_for_window(settings_window_title, WindowState::Unmapped)
                .has_value();
        case Effect::ListensForAHotkey:
            return test::poll_until([] { return is_key_free("p", control_and_alt); }, 20s);
        case Effect::ResetsTheHotkey:
            return settings_hold("\"hotkey\": \"PrintScreen\"");
        case Effect::OpensTheFolderDialog:
            return windows()
                .wait_for_viewable(
                    [](WindowInfo const& shown) { return shown.title == "Папка скриншотов"; },
                    "the folder dialog")
                .has_value();
        case Effect::OpensTheFolder:
            return test::poll_until(
                [&] { return m_tools.read("opened") == shots_folder().string() + "\n"; }, 20s);
        case Effect::StartsAtLogin:
            // The entry is the save's last store.
            return test::poll_until([&] { return std::filesystem::exists(autostart_entry()); },
                                    20s) &&
                   settings_hold("\"autostart\": true");
        case Effect::SendsStatistics:
            return settings_hold("\"telemetry\": true") &&
                   test::file_bytes(registry_file()).find("\"Telemetry\"=dword:00000001") !=
                       std::string::npos;
        case Effect::ChecksForUpdates:
        case Effect::ClosesTheUpdateDialog:
            return wait_for_change(window, before);
        case Effect::StartsACapture:
            return windows()
                .wait_for_window(editor_window_title, WindowState::Viewable)
                .has_value();
        case Effect::InstallsTheUpdate:
            return test::poll_until([&] { return kept().package_requests > 0; }, 30s);
        }
        return false;
    }

    test::TempDir m_tools;
    std::optional<test::ReleasePublisher> m_publisher;
};

} // namespace

TEST_P(ProgramSettingsButtons, OnlyTheLeftButtonActivatesTheControl)
{
    auto const& control = GetParam();
    auto window = open_settings(control.dialog);
    ASSERT_TRUE(window);
    auto const before = kept();
    ASSERT_TRUE(before.hotkey_held && before.window_shown) << before;
    {
        WindowMaps maps;
        // Nothing has the focus on the card; in the dialog "Позже" has it, and its focus ring
        // would show that a click took it away.
        auto const after =
            control.dialog == Dialog::Closed ? AfterClick::SpaceAndEnter : AfterClick::Nothing;
        for (int button : other_buttons) {
            SCOPED_TRACE("button " + std::to_string(button));
            EXPECT_TRUE(click_shows_nothing(*window, control.place, control.anchor, button, after));
            EXPECT_EQ(kept(), before);
        }
        EXPECT_EQ(maps.mapped(), std::vector<unsigned long> {}) << "windows came onto the screen";
    }

    point_at(*window, control.place);
    ASSERT_TRUE(wait_for_page(*window));
    auto shown = read_window(*window);
    ASSERT_TRUE(shown);
    click();
    EXPECT_TRUE(took_effect(control.effect, *window, *shown)) << kept();
}

INSTANTIATE_TEST_SUITE_P(EveryControl, ProgramSettingsButtons, testing::ValuesIn(controls),
                         [](testing::TestParamInfo<Control> const& info) {
                             return std::string(info.param.name);
                         });
