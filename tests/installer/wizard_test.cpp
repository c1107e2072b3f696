// The real package file and its uninstaller run as a person would, through their windows under
// the test's X server, each in a machine of its own. Every page leaves a picture in the build's
// e2e-artifacts folder.
#include "tests/installer/sandbox.h"

#include "tests/e2e/support/input.h"
#include "tests/e2e/support/program.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/screenshots.h"
#include "tests/e2e/support/tool.h"
#include "tests/e2e/support/x_windows.h"
#include "tests/support/poll_until.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sys/stat.h>

namespace {

using namespace installer_test;
using namespace std::chrono_literals;

constexpr std::string_view install_title = "Установка Quillmark";
constexpr std::string_view uninstall_title = "Удаление Quillmark";
constexpr std::string_view language_title = "Installer Language";
constexpr std::string_view program_title = "Quillmark";
constexpr char const* run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The access keys of the wizard's buttons "&Далее >", "&Готово" and the uninstaller's "Уд&алить".
constexpr char const* next_key = "alt+Cyrillic_de";
constexpr char const* finish_key = "alt+Cyrillic_ghe";
constexpr char const* remove_key = "alt+Cyrillic_a";

constexpr unsigned nobody = 65534;

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The environment pkexec gives the package it starts for a user who asked: root's home, no XDG
// folders, no session bus and no settings backend of the session's, PKEXEC_UID naming the user.
// Root's home and temporary folder are the test's own; the still windows' GTK settings reach
// root's GTK as a system folder's.
Environment elevated_environment(unsigned user, path const& root_home, path const& temporary)
{
    Environment environment { { "PKEXEC_UID", std::to_string(user) },
                              { "HOME", root_home.string() },
                              { "TMPDIR", temporary.string() },
                              { "XDG_CONFIG_DIRS", (home() / ".config").string() } };
    for (auto const* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                              "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "GSETTINGS_BACKEND" })
        environment.emplace_back(name, std::nullopt);
    return environment;
}

// The arguments of setpriv that run the package as pkexec runs it for the desktop user nobody:
// root with every id, the child of a process of the user's (here a shell with the user's real
// id) whose environment is the session's. The package's own environment is the session's, with
// the changes of elevated (elevated_environment) when there are any.
std::vector<std::string> as_asked_by_nobody(std::vector<std::string> const& package_arguments,
                                            Environment const& elevated = {})
{
    // The changes come once every id is root's: a program started with other real ids (a
    // set-user-id one) loses variables such as TMPDIR.
    std::string command = "/usr/bin/setpriv --ruid=0";
    if (!elevated.empty()) {
        command += " /usr/bin/env";
        for (auto const& [name, value] : elevated)
            if (!value)
                command += " -u " + name;
        for (auto const& [name, value] : elevated)
            if (value)
                command += " '" + name + "=" + *value + "'";
    }
    command += " \"$0\" \"$@\"; exit $?";
    std::vector<std::string> arguments = {
        "--ruid=" + std::to_string(nobody), "/bin/sh", "-p", "-c", command, package_path().string()
    };
    arguments.insert(arguments.end(), package_arguments.begin(), package_arguments.end());
    return arguments;
}

// What a folder holds, as paths below it.
std::vector<std::string> entries_below(path const& folder)
{
    std::vector<std::string> found;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder))
        found.push_back(entry.path().lexically_relative(folder).string());
    return found;
}

// The private place of the elevated run whose temporary folder is temporary, once it is there.
std::optional<path> private_place_in(path const& temporary)
{
    std::optional<path> found;
    test::poll_until(
        [&] {
            for (auto const& entry : std::filesystem::directory_iterator(temporary))
                if (entry.path().filename().string().starts_with("quillmark-elevated-"))
                    found = entry.path();
            return found.has_value();
        },
        30s);
    return found;
}

class Wizard : public Sandbox {
  protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The access keys are Cyrillic letters: the keyboard gets them as a Russian layout has
        // them, so that no key needs to be remapped while it is pressed.
        ASSERT_TRUE(e2e::run_tool_checked({ "xmodmap", "-e", "keycode any = Cyrillic_de", "-e",
                                            "keycode any = Cyrillic_ghe", "-e",
                                            "keycode any = Cyrillic_a" }));
        keep_windows_still();
    }

    // Silently installs into a folder of the test's own: the package closes every process that
    // runs a program file of its install folder's path, and tests beside this one run theirs
    // from /opt/Quillmark in machines of their own.
    static path install_into(std::string const& folder)
    {
        auto done = install({ "/S", "/D=" + folder });
        EXPECT_EQ(done.exit_code, 0) << done.errors;
        return folder;
    }

    void TearDown() override
    {
        if (HasFailure())
            e2e::save_screenshot("failure");
        Sandbox::TearDown();
    }

    e2e::Program& start(path const& program, std::vector<std::string> arguments = {},
                        Environment environment = {})
    {
        m_programs.push_back(std::make_unique<e2e::Program>(
            e2e::ProgramOptions { .program = program,
                                  .arguments = std::move(arguments),
                                  .environment = std::move(environment) }));
        return *m_programs.back();
    }

    // Waits for the window with the title to show and to be done drawing, gives it the keyboard
    // and keeps a picture of it.
    std::optional<e2e::WindowInfo> shown(std::string_view title, std::string_view label)
    {
        auto window = m_windows.wait_for_window(title, e2e::WindowState::Viewable);
        if (!window || !e2e::wait_for_page(*window))
            return std::nullopt;
        e2e::focus_window(window->id);
        e2e::save_window_screenshot(window->id, label);
        return window;
    }

    // Presses a key on the wizard and waits until its page has changed and is done drawing.
    void press_and_wait(e2e::WindowInfo const& window, std::string const& key)
    {
        auto before = e2e::read_window(window);
        ASSERT_TRUE(before);
        e2e::press_key(key);
        ASSERT_TRUE(e2e::wait_for_change(window, *before));
        ASSERT_TRUE(e2e::wait_for_page(window));
    }

    void save(e2e::WindowInfo const& window, std::string_view label)
    {
        e2e::save_window_screenshot(window.id, label);
    }

    // Confirms the language and the removal on the windows of the uninstaller of the program in
    // folder, and closes them once the program is gone.
    void remove_with_uninstaller_windows(path const& folder, std::string_view label)
    {
        ASSERT_TRUE(shown(language_title, std::string(label) + "-language"));
        e2e::press_key("Return");
        auto window = shown(uninstall_title, std::string(label) + "-confirm");
        ASSERT_TRUE(window);
        press_and_wait(*window, remove_key);
        ASSERT_TRUE(
            test::poll_until([&] { return !std::filesystem::exists(folder / "quillmark"); }, 60s));
        ASSERT_TRUE(e2e::wait_for_page(*window));
        // "&Закрыть" has the keyboard focus once the uninstall is done.
        e2e::press_key("Return");
    }

    // Waits for the folder dialog titled with its prompt, keeps a picture of it and cancels it;
    // the keyboard goes back to the wizard.
    void cancel_folder_dialog(e2e::WindowInfo const& wizard, std::string_view prompt,
                              std::string_view label)
    {
        ASSERT_TRUE(shown(prompt, label));
        close_folder_dialog(wizard, prompt, "Escape");
    }

    // Waits for the folder dialog titled with its prompt, presses the key that takes the dialog
    // to one of its places (its Home, its Desktop), keeps a picture of it there and chooses
    // that folder; the keyboard goes back to the wizard.
    void choose_place_in_folder_dialog(e2e::WindowInfo const& wizard, std::string_view prompt,
                                       std::string const& place_key, std::string_view label)
    {
        auto dialog = shown(prompt, label);
        ASSERT_TRUE(dialog);
        press_and_wait(*dialog, place_key);
        save(*dialog, std::string(label) + "-place");
        close_folder_dialog(wizard, prompt, "Return");
    }

    // Presses the key that closes the folder dialog and waits until it has gone.
    void close_folder_dialog(e2e::WindowInfo const& wizard, std::string_view prompt,
                             std::string const& key)
    {
        e2e::press_key(key);
        ASSERT_TRUE(test::poll_until(
            [&] {
                auto open = m_windows.windows_titled(prompt);
                return std::ranges::none_of(open, &e2e::WindowInfo::viewable);
            },
            30s));
        ASSERT_TRUE(e2e::wait_for_page(wizard));
        e2e::focus_window(wizard.id);
    }

    // Leaves the screenshots page with the folder in its field refused: the message asks for a
    // folder, and its OK brings the keyboard back to the wizard.
    void expect_screenshots_folder_refused(e2e::WindowInfo const& wizard, std::string_view label)
    {
        e2e::press_key(next_key);
        auto message = m_windows.wait_for_viewable(
            [&](e2e::WindowInfo const& seen) {
                return seen.title == install_title && seen.id != wizard.id;
            },
            "the message asking for a screenshots folder", 60s);
        ASSERT_TRUE(message);
        ASSERT_TRUE(e2e::wait_for_page(*message));
        e2e::focus_window(message->id);
        save(*message, label);
        e2e::press_key("Return");
        ASSERT_TRUE(test::poll_until(
            [&] { return m_windows.windows_titled(install_title).size() == 1; }, 30s));
        e2e::focus_window(wizard.id);
    }

    // Once the install is done: to the finish page, both its options unticked, and "Готово".
    void finish_without_starting(e2e::WindowInfo const& wizard, e2e::Program& package)
    {
        // The install writes "Installer Language" last.
        ASSERT_TRUE(user_registry_holds("\"Installer Language\"=\"1049\""));
        ASSERT_TRUE(e2e::wait_for_page(wizard));
        // Next has the keyboard focus once the install is done ("&Детали..." shares its access
        // key).
        press_and_wait(wizard, "Return");
        save(wizard, "finish");
        ASSERT_TRUE(shows_picture(wizard));
        // "&Запустить Quillmark" has the keyboard focus; "Добавить ярлык на рабочий стол" follows.
        e2e::press_key("space");
        e2e::press_key("Tab");
        e2e::press_key("space");
        e2e::press_key(finish_key);
        EXPECT_EQ(package.wait_for_exit(), 0) << package.standard_error();
    }

    // Starts the package as pkexec starts it for the desktop user nobody (as_asked_by_nobody),
    // whose session is the test's and to whom the home is given; root's home and temporary
    // folder are the test's own.
    e2e::Program& start_as_pkexec_for_nobody()
    {
        hand_home_to(nobody);
        make_roots_folders();
        // The still windows' GTK settings reach the elevated engine's GTK as a system folder's.
        return start(
            "/usr/bin/setpriv",
            as_asked_by_nobody({}, elevated_environment(nobody, root_home, root_temporary)),
            { { "XDG_CONFIG_DIRS", (home() / ".config").string() } });
    }

    // A root's home and temporary folder of the test's own, open to root only.
    static void make_roots_folders()
    {
        for (auto const& folder : { root_home, root_temporary }) {
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        }
    }
    static inline path const root_home = "/mnt/root-home";
    static inline path const root_temporary = "/mnt/root-tmp";

    // The welcome and finish pages show the wizard picture down their left side; the framed
    // pages have their white header band there.
    static bool shows_picture(e2e::WindowInfo const& window)
    {
        auto shown = e2e::read_window(window);
        if (!shown)
            return false;
        auto colour = shown->at(8, 8);
        return colour.blue > colour.red + 80;
    }

    static bool user_registry_holds(std::string const& text)
    {
        return test::poll_until(
            [&] { return content(user_registry()).find(text) != std::string::npos; }, 60s);
    }

    e2e::XWindows m_windows;
    std::vector<std::unique_ptr<e2e::Program>> m_programs;
};

// The program the finish page started, ended again.
void end_started_program(e2e::XWindows const& windows)
{
    for (auto const& window : windows.windows_titled(program_title))
        if (window.pid)
            ::kill(*window.pid, SIGTERM);
}

} // namespace

TEST_F(Wizard, InstallWalksEveryPageInOrderAndWritesTheOwnPagesValues)
{
    // An earlier installation of this version: the previous-installation page shows.
    install_into("/opt/Walk/Quillmark");
    ASSERT_FALSE(HasFailure());
    auto& package = start(package_path());

    auto window = shown(install_title, "1-welcome");
    ASSERT_TRUE(window);
    EXPECT_TRUE(shows_picture(*window));

    press_and_wait(*window, "Return");
    save(*window, "2-previous");
    EXPECT_FALSE(shows_picture(*window));
    // The first choice, "Добавить/Переустановить компоненты", installs over the earlier one.
    press_and_wait(*window, next_key);
    save(*window, "3-folder");

    // The folder field has the keyboard focus with its text selected.
    e2e::type_text("/opt/Test Apps/Quillmark");
    press_and_wait(*window, next_key);
    save(*window, "4-hotkey");

    // PrintScreen is selected; four entries further down is F6.
    for (int step = 0; step < 4; ++step)
        e2e::press_key("Down");
    press_and_wait(*window, next_key);
    save(*window, "5-screenshots");

    e2e::type_text("/mnt/home/Pictures/Shots");
    // Past the browse button to the autostart check box, which is ticked.
    e2e::press_key("Tab");
    e2e::press_key("Tab");
    e2e::press_key("space");
    press_and_wait(*window, next_key);

    // The install writes "Installer Language" last.
    ASSERT_TRUE(user_registry_holds("\"Installer Language\"=\"1049\""));
    ASSERT_TRUE(e2e::wait_for_page(*window));
    save(*window, "6-progress");
    EXPECT_FALSE(shows_picture(*window));
    // Once the install is done Next has the keyboard focus; before it (Back is not available)
    // is "&Детали...", which opens the details list.
    e2e::press_key("shift+Tab");
    press_and_wait(*window, "space");
    save(*window, "7-progress-details");

    press_and_wait(*window, next_key);
    save(*window, "8-finish");
    EXPECT_TRUE(shows_picture(*window));
    // "Готово" with both options ticked: the program starts, the desktop launcher is made.
    e2e::press_key(finish_key);
    EXPECT_EQ(package.wait_for_exit(), 0) << package.standard_error();
    EXPECT_TRUE(
        m_windows.wait_for_window(program_title, e2e::WindowState::Viewable, 60s).has_value());
    end_started_program(m_windows);

    path const folder = "/opt/Test Apps/Quillmark";
    EXPECT_TRUE(std::filesystem::exists(folder / "quillmark"));
    EXPECT_TRUE(std::filesystem::exists(folder / "uninstall"));
    EXPECT_EQ(registry_section(user_registry(), "Software\\Quillmark"),
              (std::vector<std::string> { "\"Hotkey\"=\"F6\"",
                                          "\"Screenshots\"=\"/mnt/home/Pictures/Shots\"" }));
    EXPECT_EQ(registry_section(user_registry(), run_key),
              (std::vector<std::string> {
                  "\"Quillmark\"=\"\\\"/opt/Test Apps/Quillmark/quillmark\\\" --tray\"" }));
    EXPECT_TRUE(std::filesystem::is_directory("/mnt/home/Pictures/Shots"));
    EXPECT_TRUE(std::filesystem::exists(autostart_entry()));
    EXPECT_NE(content(desktop_entry()).find("/opt/Test Apps/Quillmark/quillmark"),
              std::string::npos);
}

TEST_F(Wizard, CancelEndsTheInstallerWithExitCodeOneBeforeAnythingIsWritten)
{
    auto& package = start(package_path());
    auto window = shown(install_title, "welcome");
    ASSERT_TRUE(window);
    press_and_wait(*window, "Return");
    save(*window, "folder");

    // From the folder field through the browse button and Back, Next to "Отмена".
    for (int step = 0; step < 4; ++step)
        e2e::press_key("Tab");
    e2e::press_key("space");
    EXPECT_EQ(package.wait_for_exit(), 1) << package.standard_error();
    EXPECT_FALSE(std::filesystem::exists("/opt/Quillmark"));
    EXPECT_FALSE(std::filesystem::exists(machine_registry()));
    EXPECT_FALSE(std::filesystem::exists(menu_entry()));
}

TEST_F(Wizard, PassiveInstallClosesARunningProgramWithoutAskingAndEndsByItself)
{
    // The program runs from the install folder, with no earlier installation registered (an
    // earlier one would be uninstalled first, by its own uninstaller).
    path const folder = "/opt/Passive/Quillmark";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(packed_main_program(), folder / "quillmark");
    auto& running = start(folder / "quillmark");
    ASSERT_TRUE(m_windows.wait_for_window(program_title, e2e::WindowState::Viewable, 60s));

    // Only the progress page, no question, and no key pressed.
    auto& package = start(package_path(), { "/P", "/D=" + folder.string() });
    EXPECT_EQ(package.wait_for_exit(), 0) << package.standard_error();
    EXPECT_FALSE(running.is_running());
    EXPECT_EQ(content(folder / "quillmark"), content(packed_main_program()));
    EXPECT_NE(content(user_registry()).find("\"Installer Language\"=\"1049\""), std::string::npos);
}

TEST_F(Wizard, AnsweringTheRunningProgramQuestionWithCancelAbortsWithExitCodeTwo)
{
    auto const folder = install_into("/opt/Question/Quillmark");
    auto& running = start(folder / "quillmark");
    ASSERT_TRUE(m_windows.wait_for_window(program_title, e2e::WindowState::Viewable, 60s));
    auto& package = start(package_path());

    auto window = shown(install_title, "welcome");
    ASSERT_TRUE(window);
    press_and_wait(*window, "Return");
    // The earlier installation, the folder, the hotkey and the screenshots pages as they are.
    for (int page = 0; page < 4; ++page)
        press_and_wait(*window, next_key);

    auto question = m_windows.wait_for_viewable(
        [&](e2e::WindowInfo const& seen) {
            return seen.title == install_title && seen.id != window->id;
        },
        "the running-program question", 60s);
    ASSERT_TRUE(question);
    ASSERT_TRUE(e2e::wait_for_page(*question));
    e2e::focus_window(question->id);
    save(*question, "question");
    // From "OK" to "Отмена".
    e2e::press_key("Tab");
    e2e::press_key("space");

    ASSERT_TRUE(m_windows.wait_for_window(install_title, e2e::WindowState::Viewable));
    ASSERT_TRUE(
        test::poll_until([&] { return m_windows.windows_titled(install_title).size() == 1; }, 30s));
    ASSERT_TRUE(e2e::wait_for_page(*window));
    save(*window, "aborted");
    // "&Закрыть" has the keyboard focus.
    e2e::press_key("Return");
    EXPECT_EQ(package.wait_for_exit(), 2) << package.standard_error();
    EXPECT_TRUE(running.is_running());
    EXPECT_TRUE(content(user_registry()).find("Installer Language") == std::string::npos);
}

TEST_F(Wizard, UninstallAsksTheLanguageThenRemovesTheProgramAndOnRequestItsData)
{
    // The user's own folder for programs.
    std::filesystem::create_directories("/opt/Removal");
    auto expected = snapshot();
    // A silent install stores no language: the uninstaller asks for one first.
    auto const folder = install_into("/opt/Removal/Quillmark");
    // The main program switched start at login on and made its data folders.
    set_user_value("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Quillmark",
                   "\"" + (folder / "quillmark").string() + "\" --tray");
    for (auto const* data : { "/mnt/home/.config/tech.tessaranvik.quillmark",
                              "/mnt/home/.local/share/tech.tessaranvik.quillmark" })
        std::filesystem::create_directories(data);
    ASSERT_TRUE(std::filesystem::exists(autostart_entry()));
    auto& uninstaller = start(folder / "uninstall");

    auto language = shown(language_title, "1-language");
    ASSERT_TRUE(language);
    e2e::press_key("Return");

    auto window = shown(uninstall_title, "2-confirm");
    ASSERT_TRUE(window);
    // From "Удалить" back to the check box "Удалить данные приложения", ticked.
    e2e::press_key("shift+Tab");
    e2e::press_key("space");
    save(*window, "3-confirm-ticked");
    press_and_wait(*window, remove_key);
    ASSERT_TRUE(
        test::poll_until([&] { return !std::filesystem::exists(folder / "quillmark"); }, 60s));
    ASSERT_TRUE(e2e::wait_for_page(*window));
    save(*window, "4-progress");

    // "&Закрыть" has the keyboard focus once the uninstall is done.
    e2e::press_key("Return");
    EXPECT_EQ(uninstaller.wait_for_exit(), 0) << uninstaller.standard_error();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists("/mnt/home/.config/tech.tessaranvik.quillmark"));
    EXPECT_FALSE(std::filesystem::exists("/mnt/home/.local/share/tech.tessaranvik.quillmark"));
    EXPECT_TRUE(registry_section(machine_registry(), "Software\\tessaranvik\\Quillmark").empty());
    // The machine is as it was, but for the hand-over values and the screenshots folder, which
    // are the main program's, and the folders that held the data folders.
    expected.merge(kept_hand_over());
    // The test's record of the uninstaller's output goes with it.
    m_programs.clear();
    expected.insert(
        { { "/mnt/home/.local", "<folder>" }, { "/mnt/home/.local/share", "<folder>" } });
    EXPECT_EQ(changes(expected, snapshot()), std::vector<std::string> {});
}

TEST_F(Wizard, AnElevatedWizardsFolderDialogsLeaveRootsHomeAsItWasAndWarnOfNothing)
{
    make_roots_folders();
    auto& package =
        start(package_path(), {}, elevated_environment(nobody, root_home, root_temporary));
    auto window = shown(install_title, "welcome");
    ASSERT_TRUE(window);
    press_and_wait(*window, "Return");

    // The folder page's field has the keyboard focus; its browse button follows it.
    e2e::press_key("Tab");
    e2e::press_key("space");
    cancel_folder_dialog(*window,
                         "Укажите папку для установки Quillmark:", "install-folder-dialog");
    ASSERT_FALSE(HasFatalFailure());
    press_and_wait(*window, next_key);
    press_and_wait(*window, next_key);
    // The screenshots page's field has the keyboard focus; its browse button follows it.
    e2e::press_key("Tab");
    e2e::press_key("space");
    cancel_folder_dialog(*window, "Папка скриншотов", "screenshots-folder-dialog");
    ASSERT_FALSE(HasFatalFailure());

    e2e::press_key("Escape");
    EXPECT_EQ(package.wait_for_exit(), 1) << package.standard_error();
    EXPECT_EQ(entries_below(root_home), std::vector<std::string> {});
    EXPECT_EQ(entries_below(root_temporary), std::vector<std::string> {})
        << "the private place is removed at the end";
    auto const errors = package.standard_error();
    for (auto const* warning : { "dconf-WARNING", "Gtk-WARNING" })
        EXPECT_EQ(errors.find(warning), std::string::npos) << errors;
}

TEST_F(Wizard, RemovingFirstRunsTheEarlierUninstallerInTheDesktopUsersSession)
{
    // The desktop user keeps its settings elsewhere than in ~/.config, and starts Quillmark at
    // login (the Run value with its entry), which an install keeps.
    path const settings = home() / "settings";
    path const registry = settings / "quillmark/HKEY_CURRENT_USER.reg";
    path const autostart = settings / "autostart/Quillmark.desktop";
    std::filesystem::create_directories(registry.parent_path());
    std::ofstream(registry) << "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_CURRENT_USER\\"
                            << run_key << "]\n\"Quillmark\"=\"on\"\n";
    std::filesystem::create_directories(autostart.parent_path());
    std::ofstream(autostart) << "[Desktop Entry]\nType=Application\nName=Quillmark\nExec=on\n";
    hand_home_to(nobody);
    test::ScopedEnv session;
    session.set("XDG_CONFIG_HOME", settings.string());
    session.set("PKEXEC_UID", std::to_string(nobody));
    // The still windows' GTK settings reach the elevated engine's GTK as a system folder's.
    session.set("XDG_CONFIG_DIRS", (home() / ".config").string());
    path const earlier = "/opt/Earlier/Quillmark";
    auto installed =
        run("/usr/bin/setpriv", as_asked_by_nobody({ "/S", "/D=" + earlier.string() }));
    ASSERT_EQ(installed.exit_code, 0) << installed.errors;
    ASSERT_TRUE(std::filesystem::exists(autostart));
    ASSERT_TRUE(std::filesystem::exists(desktop_entry()));
    ASSERT_EQ(registry_section(registry, run_key),
              (std::vector<std::string> {
                  "\"Quillmark\"=\"\\\"/opt/Earlier/Quillmark/quillmark\\\" --tray\"" }));

    auto& package = start("/usr/bin/setpriv", as_asked_by_nobody({}));
    auto window = shown(install_title, "welcome");
    ASSERT_TRUE(window);
    press_and_wait(*window, "Return");
    save(*window, "previous");
    // "Удалить Quillmark" uninstalls the earlier installation of this version first.
    e2e::press_key("Down");
    e2e::press_key(next_key);
    remove_with_uninstaller_windows(earlier, "earlier-uninstaller");
    ASSERT_FALSE(HasFatalFailure());

    // Back on the wizard, at the folder page.
    window = shown(install_title, "folder");
    ASSERT_TRUE(window);
    EXPECT_FALSE(std::filesystem::exists(earlier));
    EXPECT_FALSE(std::filesystem::exists(autostart));
    EXPECT_TRUE(registry_section(registry, run_key).empty()) << content(registry);
    EXPECT_FALSE(std::filesystem::exists(desktop_entry()));
    e2e::press_key("Escape");
    EXPECT_EQ(package.wait_for_exit(), 1) << package.standard_error();
}

TEST_F(Wizard, AnElevatedWizardsFolderDialogsOfferTheDesktopUsersHomeAndFolders)
{
    // The desktop user's folders, one named as only this user names it.
    std::ofstream(home() / ".config/user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_DESKTOP_DIR=\"$HOME/Work Desk\"\n";
    std::filesystem::create_directories(home() / "Work Desk");
    auto& package = start_as_pkexec_for_nobody();
    auto window = shown(install_title, "welcome");
    ASSERT_TRUE(window);
    press_and_wait(*window, "Return");

    // The folder page's field has the keyboard focus; its browse button follows it. The
    // dialog's Home (Alt+Home) is the user's: the install folder becomes a folder in it.
    e2e::press_key("Tab");
    e2e::press_key("space");
    choose_place_in_folder_dialog(*window, "Укажите папку для установки Quillmark:", "alt+Home",
                                  "install-folder-dialog");
    ASSERT_FALSE(HasFatalFailure());
    save(*window, "folder-from-home");
    press_and_wait(*window, next_key);
    press_and_wait(*window, next_key);
    // The dialog's Desktop (Alt+D) is the one the user's user-dirs.dirs names.
    e2e::press_key("Tab");
    e2e::press_key("space");
    choose_place_in_folder_dialog(*window, "Папка скриншотов", "alt+d",
                                  "screenshots-folder-dialog");
    ASSERT_FALSE(HasFatalFailure());
    save(*window, "screenshots-from-desktop");
    press_and_wait(*window, next_key);
    finish_without_starting(*window, package);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_TRUE(std::filesystem::exists(home() / "Quillmark/quillmark"));
    auto entry = registry_section(
        machine_registry(), "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmark");
    EXPECT_NE(std::ranges::find(entry, "\"InstallLocation\"=\"\\\"/mnt/home/Quillmark\\\"\""),
              entry.end())
        << testing::PrintToString(entry);
    EXPECT_NE(content(user_registry()).find("\"Screenshots\"=\"/mnt/home/Work Desk\""),
              std::string::npos)
        << content(user_registry());
    // Nothing of root's in the user's home but the program the user chose to install there.
    for (auto const& entry : std::filesystem::recursive_directory_iterator(home())) {
        if (entry.path().string().starts_with((home() / "Quillmark").string()))
            continue;
        struct stat status;
        ASSERT_EQ(::lstat(entry.path().c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, nobody) << entry.path();
    }
    EXPECT_EQ(entries_below(root_home), std::vector<std::string> {});
    EXPECT_EQ(entries_below(root_temporary), std::vector<std::string> {});
}

TEST_F(Wizard, AnElevatedWizardTakesNoFolderInItsPrivatePlaceAsEitherFolder)
{
    auto& package = start_as_pkexec_for_nobody();
    auto window = shown(install_title, "welcome");
    ASSERT_TRUE(window);
    auto place = private_place_in(root_temporary);
    ASSERT_TRUE(place);
    // The place under another name.
    std::filesystem::create_directory_symlink(*place, "/mnt/to-place");
    press_and_wait(*window, "Return");

    // The folder field has the keyboard focus with its text selected. Next is not available
    // for a folder in the place: the page stays, and the next text replaces the refused one.
    for (auto const& refused : { place->string() + "/Quillmark", std::string("/mnt/to-place") }) {
        SCOPED_TRACE(refused);
        e2e::type_text(refused);
        e2e::press_key(next_key);
        e2e::press_key("ctrl+a");
    }
    e2e::type_text("/opt/Good/Quillmark");
    press_and_wait(*window, next_key);
    save(*window, "hotkey");
    press_and_wait(*window, next_key);
    save(*window, "screenshots");
    for (auto const& refused : { place->string(), std::string("/mnt/to-place/Shots") }) {
        SCOPED_TRACE(refused);
        e2e::press_key("ctrl+a");
        e2e::type_text(refused);
        expect_screenshots_folder_refused(*window, "screenshots-refused");
        ASSERT_FALSE(HasFatalFailure());
    }
    e2e::press_key("ctrl+a");
    e2e::type_text("/mnt/home/Shots");
    press_and_wait(*window, next_key);
    finish_without_starting(*window, package);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_TRUE(std::filesystem::exists("/opt/Good/Quillmark/quillmark"));
    EXPECT_EQ(registry_section(machine_registry(), "Software\\tessaranvik\\Quillmark"),
              std::vector<std::string> { "@=\"/opt/Good/Quillmark\"" });
    EXPECT_EQ(registry_section(user_registry(), "Software\\Quillmark"),
              (std::vector<std::string> { "\"Hotkey\"=\"PrintScreen\"",
                                          "\"Screenshots\"=\"/mnt/home/Shots\"" }));
    EXPECT_FALSE(std::filesystem::exists(*place));
}

TEST_F(Wizard, AnElevatedRunEndedBySigtermSigintOrSighupStillRemovesItsPrivatePlace)
{
    struct Case {
        char const* what;
        int signal;
        // Sent to the run's whole process group, as a terminal or the end of a session sends it.
        bool to_group;
        // A silent run rather than the wizard: it is held up by a running program that ignores
        // SIGTERM, which it waits for before it kills it.
        bool silent;
    };
    Case const cases[] = {
        { "SIGTERM to the wizard", SIGTERM, false, false },
        { "SIGINT to the wizard's group", SIGINT, true, false },
        { "SIGHUP to the wizard's group", SIGHUP, true, false },
        { "SIGTERM to a silent run", SIGTERM, false, true },
        { "SIGINT to a silent run's group", SIGINT, true, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case finds its own run's place alone.
        std::filesystem::remove_all(root_temporary);
        make_roots_folders();
        std::vector<std::string> arguments;
        if (c.silent) {
            path const folder = "/opt/Held/Quillmark";
            if (!std::filesystem::exists(folder))
                install_into(folder.string());
            std::filesystem::copy_file(QUILLMARK_SIGTERM_IGNORING_PROGRAM, folder / "quillmark",
                                       std::filesystem::copy_options::overwrite_existing);
            start(folder / "quillmark");
            arguments = { "/S", "/NS", "/D=" + folder.string() };
        }
        // As from a terminal: the test's own session may ignore some of the signals, and a
        // program inherits that.
        arguments.insert(arguments.begin(),
                         { "--default-signal=TERM,INT,HUP", package_path().string() });
        auto& package = start("/usr/bin/env", arguments,
                              elevated_environment(nobody, root_home, root_temporary));
        if (!c.silent) {
            ASSERT_TRUE(shown(install_title, "before-the-signal"));
        }
        auto place = private_place_in(root_temporary);
        ASSERT_TRUE(place);
        ::kill(c.to_group ? -package.pid() : package.pid(), c.signal);
        EXPECT_TRUE(test::poll_until([&] { return !package.is_running(); }, 30s));
        EXPECT_TRUE(test::poll_until([&] { return !std::filesystem::exists(*place); }, 30s));
        EXPECT_EQ(entries_below(root_temporary), std::vector<std::string> {});
        m_programs.clear();
    }
}
