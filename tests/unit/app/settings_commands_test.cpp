/*
 * Runs settings_command and save_settings_command through test invocations on a ProgramApp built
 * on the live record m_live, with m_dir holding the autostart folder and data folder the app
 * reads. settings answers the live record, with autostart read again from the session's start-up
 * entries and stored back into that record. save_settings must reject a malformed payload, a bad
 * hotkey or a bad folder before changing the record or creating anything on disk. Every call also
 * checks that the command answered.
 */
#include "app/settings_commands.h"

#include "framework/hotkey.h"
#include "tests/unit/app/program_app.h"
#include "tests/unit/app/settings_store_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using quillmark::Settings;

// Without the global-shortcut plug-in: a save that got as far as the hotkeys would end the test
// program, so these saves all stop before them.
class SettingsCommands : public SettingsStores {
  protected:
    // Builds an invocation tied to a fresh outcome, runs the command body on it and expects the
    // body to have answered before returning the outcome.
    std::shared_ptr<test::CallOutcome> call(void (*body)(framework::Invocation&), std::string name,
                                            framework::Json payload)
    {
        auto outcome = std::make_shared<test::CallOutcome>();
        auto invocation = test::make_call(m_app, std::move(name), std::move(payload), outcome);
        body(invocation);
        EXPECT_TRUE(outcome->answered);
        return outcome;
    }

    // Fields in order are hotkey, folder, autostart and telemetry; autostart starts off.
    Settings const m_live { "PrintScreen", "/live/shots", false, true };
    // The app is built on the live record, so any test that changes nothing reads back m_live.
    test::ProgramApp m_app { m_live };
};

} // namespace

TEST_F(SettingsCommands, SettingsAnswersTheLiveRecord)
{
    auto answer = call(quillmark::settings_command, "settings", framework::Json::object());
    ASSERT_TRUE(answer->ok);
    EXPECT_EQ(answer->value, (framework::Json { { "hotkey", "PrintScreen" },
                                                { "folder", "/live/shots" },
                                                { "autostart", false },
                                                { "telemetry", true } }));
}

// The desktop's own tools switch the autostart entry off or on, or delete it, while the program
// runs: each answer has what the session would start now, and the live record keeps it.
TEST_F(SettingsCommands, SettingsAnswersStartAtLoginAsTheSessionWouldStartItNow)
{
    std::string const entry = "[Desktop Entry]\nType=Application\nExec=/usr/bin/quillmark\n";
    // The Run value starts the program with --tray; each step writes either it or an empty
    // registry text.
    std::string const run_value =
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n"
        "\"Quillmark\"=\"\\\"/usr/bin/quillmark\\\" --tray\"\n";
    struct Step {
        char const* what;
        std::optional<std::string> entry;
        bool with_run_value;
        bool autostart;
    };
    // autostart reads true only when the Run value is present and the entry file exists without
    // being switched off or hidden.
    Step const steps[] = {
        { "the Run value and its entry", entry, true, true },
        { "the entry switched off", entry + "X-GNOME-Autostart-enabled=false\n", true, false },
        { "switched on again", entry + "X-GNOME-Autostart-enabled=true\n", true, true },
        { "the entry deleted", entry + "Hidden=true\n", true, false },
        { "the entry file removed", std::nullopt, true, false },
        { "the entry back", entry, true, true },
        { "the entry without the Run value", entry, false, false },
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.what);
        // The registry and the autostart folder are rebuilt on each step, so no step inherits the
        // previous entry.
        write_registry(step.with_run_value ? run_value : "");
        fs::remove_all(m_dir / "config/autostart");
        if (step.entry)
            m_dir.write("config/autostart/Quillmark.desktop", *step.entry);
        auto answer = call(quillmark::settings_command, "settings", framework::Json::object());
        ASSERT_TRUE(answer->ok);
        EXPECT_EQ(answer->value, (framework::Json { { "hotkey", "PrintScreen" },
                                                    { "folder", "/live/shots" },
                                                    { "autostart", step.autostart },
                                                    { "telemetry", true } }));
        // The live record takes the autostart just read, and its other fields stay as they were.
        auto live = m_live;
        live.autostart = step.autostart;
        EXPECT_EQ(m_app.program_state().settings.copy(), live);
    }
}

TEST_F(SettingsCommands, SaveSettingsRefusesAnArgumentThatIsNoRecord)
{
    struct Case {
        framework::Json payload;
        std::string error;
    };
    // The texts follow the deserializer's wording: a missing value, a missing hotkey field, a
    // string in place of the record, and an integer for autostart.
    Case const cases[] = {
        { framework::Json::object(), framework::missing_argument_text("save_settings", "value") },
        { { { "value", { { "folder", "/x" }, { "autostart", false } } } },
          framework::invalid_argument_text("save_settings", "value", "missing field `hotkey`") },
        { { { "value", "PrintScreen" } },
          framework::invalid_argument_text("save_settings", "value",
                                           "invalid type: string \"PrintScreen\", expected struct "
                                           "Settings") },
        { { { "value", { { "hotkey", "F5" }, { "folder", "/x" }, { "autostart", 1 } } } },
          framework::invalid_argument_text("save_settings", "value",
                                           "invalid type: integer `1`, expected a boolean") },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.payload.dump());
        auto answer = call(quillmark::save_settings_command, "save_settings", c.payload);
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->value, c.error);
        // A refused payload leaves the live record unchanged.
        EXPECT_EQ(m_app.program_state().settings.copy(), m_live);
    }
}

TEST_F(SettingsCommands, SaveSettingsChecksHotkeyThenFolderBeforeTouchingAnything)
{
    // a-file is a plain file, so no folder beneath it can be created.
    m_dir.write("a-file", "x");
    auto const folder = (m_dir / "shots").string();
    struct Case {
        framework::Json value;
        std::string error;
    };
    // The hotkey is checked first, then the folder must be a full path; both drive-letter forms
    // count as not full here. Only the last case gets as far as creating the folder, which fails
    // with the OS text for a path through a file.
    Case const cases[] = {
        // The hotkey comes first, whatever is wrong with the folder.
        { { { "hotkey", "KeyS+Control" }, { "folder", "relative" }, { "autostart", false } },
          "Недопустимая клавиша: " + framework::parse_hotkey("KeyS+Control").error() },
        { { { "hotkey", "IntlBackslash" }, { "folder", folder }, { "autostart", false } },
          "Недопустимая клавиша: " + framework::parse_hotkey("IntlBackslash").error() },
        // The array form of the record is read too.
        { { "", folder, false }, "Недопустимая клавиша: " + framework::parse_hotkey("").error() },
        { { { "hotkey", "F5" }, { "folder", "" }, { "autostart", false } },
          "Выберите полный путь к папке" },
        { { { "hotkey", "F5" }, { "folder", "shots" }, { "autostart", false } },
          "Выберите полный путь к папке" },
        { { { "hotkey", "F5" }, { "folder", "C:Shots" }, { "autostart", false } },
          "Выберите полный путь к папке" },
        { { { "hotkey", "F5" }, { "folder", "C:\\Shots" }, { "autostart", false } },
          "Выберите полный путь к папке" },
        { { { "hotkey", "F5" },
            { "folder", (m_dir / "a-file/shots").string() },
            { "autostart", false } },
          "Not a directory (os error 20)" },
    };
    // After each refusal nothing may have changed: the live record, the shots folder, any relative
    // folder under the working directory, and the settings file.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value.dump());
        auto answer =
            call(quillmark::save_settings_command, "save_settings", { { "value", c.value } });
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->value, c.error);
        EXPECT_EQ(m_app.program_state().settings.copy(), m_live);
        EXPECT_FALSE(fs::exists(folder));
        for (auto relative : { "relative", "shots", "C:Shots" })
            EXPECT_FALSE(fs::exists(relative)) << relative;
        EXPECT_FALSE(fs::exists(m_dir / "data/Quillmark/settings.json"));
    }
}
