#include "app/settings_commands.h"

#include "app/hotkey.h"
#include "app/services/services.h"
#include "app/services/usage.h"
#include "app/settings_load.h"
#include "platform/autostart.h"
#include "tests/integration/app/program_with_shortcuts.h"
#include "tests/support/file_bytes.h"
#include "tests/support/https_test_server.h"
#include "tests/support/read_only_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace fs = std::filesystem;

namespace {

using quillmark::Settings;

class SaveSettings : public app_test::ProgramWithShortcuts {
  protected:
    void SetUp() override
    {
        ProgramWithShortcuts::SetUp();
        m_old = state().settings.copy();
        quillmark::register_startup_hotkeys(app());
    }

    Settings new_record() const
    {
        return { "Control+Alt+KeyP", (m_dir / "shots/new").string(), true, false };
    }

    // Saves through the page command, as the settings page does; the answer.
    std::shared_ptr<test::CallOutcome> save(Settings const& record)
    {
        framework::Json value = { { "hotkey", record.hotkey },
                                  { "folder", record.folder },
                                  { "autostart", record.autostart },
                                  { "telemetry", record.telemetry } };
        auto outcome = std::make_shared<test::CallOutcome>();
        auto invocation = test::make_call(app(), "save_settings", { { "value", value } }, outcome);
        quillmark::save_settings_command(invocation);
        EXPECT_TRUE(outcome->answered);
        return outcome;
    }

    fs::path settings_file() const { return m_dir / "data/Quillmark/settings.json"; }

    Settings m_old;
};

} // namespace

TEST_F(SaveSettings, ANewRecordTakesEffectEverywhere)
{
    auto record = new_record();
    auto answer = save(record);
    ASSERT_TRUE(answer->ok) << answer->value;
    EXPECT_TRUE(answer->value.is_null());

    EXPECT_EQ(state().settings.copy(), record);
    EXPECT_TRUE(fs::is_directory(record.folder));
    EXPECT_EQ(m_dir.read("data/Quillmark/settings.json"), quillmark::settings_to_json(record));
    EXPECT_TRUE(fs::exists(m_dir / "config/autostart/Quillmark.desktop"));
    EXPECT_TRUE(m_other.is_held("Control+Alt+KeyP"));
    EXPECT_TRUE(m_other.is_held("Control+Shift+KeyS"));
    EXPECT_FALSE(m_other.is_held("PrintScreen"));
}

TEST_F(SaveSettings, SavingTheLiveRecordUnchangedRewritesTheStores)
{
    ASSERT_FALSE(fs::exists(settings_file()));
    auto answer = save(m_old);
    ASSERT_TRUE(answer->ok) << answer->value;
    EXPECT_EQ(state().settings.copy(), m_old);
    EXPECT_EQ(m_dir.read("data/Quillmark/settings.json"), quillmark::settings_to_json(m_old));
    EXPECT_TRUE(m_other.is_held("PrintScreen"));
    EXPECT_TRUE(m_other.is_held("Control+Shift+KeyS"));
}

TEST_F(SaveSettings, AHotkeyHeldElsewhereKeepsTheOldOneButTheNewFolderStays)
{
    ASSERT_TRUE(m_other.grab("Control+Alt+KeyP"));
    auto record = new_record();
    auto answer = save(record);
    ASSERT_FALSE(answer->ok);
    EXPECT_EQ(answer->value,
              "Клавиша занята другой программой: HotKey already registered: Control+Alt+KeyP");
    EXPECT_EQ(state().settings.copy(), m_old);
    EXPECT_TRUE(fs::is_directory(record.folder));
    EXPECT_FALSE(fs::exists(settings_file()));
    EXPECT_FALSE(fs::exists(m_dir / "user.reg"));
    EXPECT_TRUE(m_other.is_held("PrintScreen"));
    EXPECT_TRUE(m_other.is_held("Control+Shift+KeyS"));
}

TEST_F(SaveSettings, AStoreThatCannotBeWrittenPutsTheOldHotkeyBack)
{
    struct Case {
        char const* what;
        std::function<void()> prepare;
        std::string error;
    };
    Case const cases[] = {
        { "registry file is a folder", [&] { fs::create_directories(m_dir / "user.reg"); },
          "Is a directory (os error 21)" },
        { "settings.json is a folder",
          [&] { fs::create_directories(m_dir / "data/Quillmark/settings.json"); },
          "Is a directory (os error 21)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_dir / "data");
        fs::remove_all(m_dir / "user.reg");
        c.prepare();
        auto answer = save(new_record());
        ASSERT_FALSE(answer->ok);
        EXPECT_EQ(answer->value, c.error);
        EXPECT_EQ(state().settings.copy(), m_old);
        EXPECT_TRUE(m_other.is_held("PrintScreen"));
        EXPECT_TRUE(m_other.is_held("Control+Shift+KeyS"));
        EXPECT_FALSE(m_other.is_held("Control+Alt+KeyP"));
    }
}

TEST_F(SaveSettings, ASuccessfulSaveClearsTheStatusTextAndEndsListening)
{
    state().shortcut_status_text.set_startup_failure(
        "Клавиша занята другой программой: x. Доступна кнопка «Сделать скриншот».");
    ASSERT_TRUE(quillmark::set_key_listening(app(), true).has_value());
    auto answer = save(new_record());
    ASSERT_TRUE(answer->ok) << answer->value;
    EXPECT_EQ(state().shortcut_status_text.copy(), "");
    EXPECT_FALSE(state().listening.is_set());
}

TEST_F(SaveSettings, AFailedSaveKeepsTheStatusTextAndListening)
{
    std::string const status =
        "Клавиша занята другой программой: x. Доступна кнопка «Сделать скриншот».";
    state().shortcut_status_text.set_startup_failure(status);
    ASSERT_TRUE(quillmark::set_key_listening(app(), true).has_value());
    fs::create_directories(m_dir / "user.reg");
    auto answer = save(new_record());
    ASSERT_FALSE(answer->ok);
    EXPECT_EQ(state().shortcut_status_text.copy(), status);
    EXPECT_TRUE(state().listening.is_set());
}

TEST_F(SaveSettings, ADamagedRegistryFileIsSetAsideAndTheSaveTellsOfIt)
{
    std::string const damaged = "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_CURRENT_USER\\Software\\Setup]\n\"Language\"=\"ru\"\n"
                                "[HKEY_CURRENT_USER\\Software\\Quillmark]\n"
                                "\"Hotkey\"=hex:zz\n";
    m_dir.write("user.reg", damaged);
    // The program starts with the file there.
    start_with(quillmark::load_settings());
    auto record = new_record();
    auto answer = save(record);
    ASSERT_TRUE(answer->ok) << answer->value;

    EXPECT_EQ(state().settings.copy(), record);
    EXPECT_EQ(m_dir.read("data/Quillmark/settings.json"), quillmark::settings_to_json(record));
    std::vector<fs::path> copies;
    for (auto const& entry : fs::directory_iterator(m_dir.path()))
        if (entry.path().filename().string().starts_with("user.reg.damaged-"))
            copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(test::file_bytes(copies[0]), damaged);
    auto written = m_dir.read("user.reg");
    EXPECT_NE(written.find("[HKEY_CURRENT_USER\\Software\\Setup]\n\"Language\"=\"ru\"\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("\"Hotkey\"=\"Control+Alt+KeyP\"\n"), std::string::npos) << written;

    // What the page shows after the save names both files and the line that did not read.
    auto file = (m_dir / "user.reg").string();
    auto expected = "Файл реестра " + file +
                    " был повреждён (строка 6: в шестнадцатеричных данных посторонние символы). "
                    "Прежнее содержимое сохранено рядом в файле " +
                    copies[0].filename().string() +
                    ", а в сам файл записано всё, что удалось прочитать.";
    auto status = std::make_shared<test::CallOutcome>();
    auto invocation = test::make_call(app(), "shortcut_status", framework::Json::object(), status);
    quillmark::shortcut_status_command(invocation);
    ASSERT_TRUE(status->ok);
    EXPECT_EQ(status->value, expected);

    // The next save finds a sound file: nothing more is set aside, and the text goes.
    ASSERT_TRUE(save(record)->ok);
    EXPECT_EQ(state().shortcut_status_text.copy(), "");
    EXPECT_EQ(test::file_bytes(copies[0]), damaged);
}

// Start at login switched on in the page, then off with the desktop's own tools while the program
// runs. A save of another setting leaves it as the desktop left it, whether the page has asked for
// the settings since (as when its window is shown again) or still sends the flag it had; a save
// that switches it on again puts the Run value and the entry in step.
TEST_F(SaveSettings, ASaveOfAnotherSettingLeavesStartAtLoginAsTheDesktopLeftIt)
{
    auto entry = m_dir / "config/autostart/Quillmark.desktop";
    struct Case {
        char const* what;
        std::function<void()> switch_off;
    };
    auto add_line = [&](std::string line) {
        return [&, line] {
            m_dir.write("config/autostart/Quillmark.desktop", test::file_bytes(entry) + line);
        };
    };
    Case const cases[] = {
        { "switched off", add_line("X-GNOME-Autostart-enabled=false\n") },
        { "deleted", add_line("Hidden=true\n") },
        { "removed", [&] { fs::remove(entry); } },
    };
    auto run_value = [&] {
        auto registry = m_dir.read("user.reg");
        return registry.find("\n\"Quillmark\"=") != std::string::npos;
    };
    auto given = [&] {
        auto answer = std::make_shared<test::CallOutcome>();
        auto invocation = test::make_call(app(), "settings", framework::Json::object(), answer);
        quillmark::settings_command(invocation);
        EXPECT_TRUE(answer->ok);
        return answer->value.value("autostart", true);
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        start_with(m_old);
        auto record = m_old;
        record.autostart = true;
        ASSERT_TRUE(save(record)->ok);
        ASSERT_TRUE(platform::autostart_entry_enabled("Quillmark"));
        c.switch_off();
        auto const left = fs::exists(entry) ? std::optional(test::file_bytes(entry)) : std::nullopt;

        // The page still has the flag on; the user picks another folder.
        record.folder = (m_dir / "shots/other").string();
        ASSERT_TRUE(save(record)->ok);
        EXPECT_FALSE(platform::autostart_entry_enabled("Quillmark"));
        EXPECT_EQ(fs::exists(entry) ? std::optional(test::file_bytes(entry)) : std::nullopt, left);
        EXPECT_TRUE(run_value());

        // The page asks again, and is given off.
        EXPECT_FALSE(given());
        EXPECT_FALSE(state().settings.copy().autostart);
        record.autostart = false;
        record.folder = (m_dir / "shots/third").string();
        ASSERT_TRUE(save(record)->ok);
        EXPECT_EQ(fs::exists(entry) ? std::optional(test::file_bytes(entry)) : std::nullopt, left);
        EXPECT_TRUE(run_value());
        EXPECT_FALSE(given());

        // The user switches it on again in the page.
        record.autostart = true;
        ASSERT_TRUE(save(record)->ok);
        EXPECT_TRUE(platform::autostart_entry_enabled("Quillmark"));
        EXPECT_TRUE(run_value());
        EXPECT_TRUE(given());
    }
}

// Start at login switched on or off where the autostart folder cannot be changed (a read-only
// mount, a folder this user may not write): the page is answered with the system's text, and the
// live record, the hotkeys and every store stay as they were, so that the switch, back at the
// flag it had, shows what the session will do.
TEST_F(SaveSettings, AChangeOfStartAtLoginThatCannotBeMadeChangesNothing)
{
    auto const entry = m_dir / "config/autostart/Quillmark.desktop";
    fs::create_directories(entry.parent_path());
    auto bytes = [](fs::path const& file) {
        return fs::exists(file) ? std::optional(test::file_bytes(file)) : std::nullopt;
    };
    auto stores = [&] {
        return std::tuple(bytes(m_dir / "user.reg"), bytes(entry), bytes(settings_file()));
    };
    for (bool on : { true, false }) {
        SCOPED_TRACE(on ? "switched on" : "switched off");
        auto live = m_old;
        live.autostart = !on;
        ASSERT_TRUE(save(live)->ok);
        ASSERT_EQ(quillmark::autostart_now(), !on);
        auto const before = stores();
        auto record = new_record();
        record.autostart = on;
        test::ReadOnlyFolder locked(entry.parent_path());
        ASSERT_TRUE(locked.made());
        auto answer = save(record);
        ASSERT_FALSE(answer->ok);
        EXPECT_EQ(answer->value, locked.refusal());
        EXPECT_EQ(state().settings.copy(), live);
        EXPECT_TRUE(stores() == before) << "a store changed";
        EXPECT_EQ(quillmark::autostart_now(), !on);
        EXPECT_EQ(quillmark::load_settings(), live);
        EXPECT_TRUE(m_other.is_held("PrintScreen"));
        EXPECT_FALSE(m_other.is_held("Control+Alt+KeyP"));
    }
}

// Usage reports go to a server on loopback.
class SaveSettingsReports : public SaveSettings {
  protected:
    SaveSettingsReports()
    {
        m_env.set("QUILLMARK_USAGE_SERVER", m_server.url(""));
        m_env.set("QUILLMARK_USAGE_CA_FILE", m_server.ca_file().string());
        m_server.set_route("/api/usage", { .status = 204 });
        app().state().manage(std::make_shared<quillmark::services::Services>());
    }

    test::HttpsTestServer m_server;
};

TEST_F(SaveSettingsReports, SwitchingStatisticsOnReportsActiveOnce)
{
    auto record = new_record();
    record.telemetry = false;
    ASSERT_TRUE(save(record)->ok); // off to off
    record.telemetry = true;
    ASSERT_TRUE(save(record)->ok); // off to on: one report
    ASSERT_TRUE(save(record)->ok); // on to on
    record.telemetry = false;
    ASSERT_TRUE(save(record)->ok); // on to off
    record.telemetry = true;
    ASSERT_TRUE(save(record)->ok); // off to on again: the second report
    ASSERT_EQ(m_server.wait_for_requests(2).size(), 2u);
    // A report sent here and now comes after whatever the saves started.
    quillmark::services::send_usage(app(), "capture");
    std::vector<std::string> events;
    for (auto const& request : m_server.requests())
        events.push_back(framework::Json::parse(request.body, nullptr, false).value("event", ""));
    EXPECT_EQ(events, (std::vector<std::string> { "active", "active", "capture" }));
}
