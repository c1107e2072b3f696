#include "app/settings_persist.h"

#include "app/settings_load.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tests/support/file_bytes.h"
#include "tests/unit/app/settings_store_fixture.h"

#include <filesystem>

namespace fs = std::filesystem;
using quillmark::Settings;

namespace {

std::string own_path()
{
    auto path = platform::own_program_path();
    EXPECT_TRUE(path);
    return path.value_or("");
}

} // namespace

TEST_F(SettingsStores, PersistedSettingsLoadBack)
{
    for (Settings const& settings : {
             Settings { "Control+Shift+KeyS", "/home/u/Снимки \"экрана\"", true, true },
             Settings { "PageUp", "C:\\Shots", false, false },
             Settings { "", "", true, false },
             Settings { "F5", "/tab\there\nnew line", false, true },
         }) {
        SCOPED_TRACE(settings.hotkey + " " + settings.folder);
        auto persisted = quillmark::persist_settings(settings);
        ASSERT_TRUE(persisted) << persisted.error();
        EXPECT_EQ(quillmark::load_settings(), settings);
        EXPECT_EQ(m_dir.read("data/Quillmark/settings.json"),
                  quillmark::settings_to_json(settings));
        EXPECT_EQ(fs::exists(m_dir / "config/autostart/Quillmark.desktop"), settings.autostart);
    }
}

TEST_F(SettingsStores, WritesTheRegistryValuesAndTheAutostartEntry)
{
    auto persisted = quillmark::persist_settings({ "PageUp", "/shots", true, true });
    ASSERT_TRUE(persisted) << persisted.error();
    auto program = own_path();
    std::string quoted_program;
    for (char c : program) {
        if (c == '\\' || c == '"')
            quoted_program += '\\';
        quoted_program += c;
    }
    EXPECT_EQ(m_dir.read("user.reg"),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\Software]\n\n"
              "[HKEY_CURRENT_USER\\Software\\Microsoft]\n\n"
              "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows]\n\n"
              "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion]\n\n"
              "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n"
              "\"Quillmark\"=\"\\\"" +
                  quoted_program +
                  "\\\" --tray\"\n\n"
                  "[HKEY_CURRENT_USER\\Software\\Quillmark]\n"
                  "\"Hotkey\"=\"PageUp\"\n"
                  "\"Screenshots\"=\"/shots\"\n"
                  "\"Telemetry\"=dword:00000001\n");
    auto entry = m_dir.read("config/autostart/Quillmark.desktop");
    EXPECT_NE(entry.find("\nExec="), std::string::npos) << entry;
    EXPECT_NE(entry.find(" --tray\n"), std::string::npos) << entry;
}

TEST_F(SettingsStores, SwitchingAutostartOffRemovesTheValueAndTheEntry)
{
    ASSERT_TRUE(
        quillmark::persist_settings({ "PageUp", "/shots", false, false })); // no Run value yet
    ASSERT_TRUE(quillmark::persist_settings({ "PageUp", "/shots", true, false }));
    ASSERT_TRUE(fs::exists(m_dir / "config/autostart/Quillmark.desktop"));
    ASSERT_TRUE(quillmark::persist_settings({ "PageUp", "/shots", false, false }));
    EXPECT_FALSE(fs::exists(m_dir / "config/autostart/Quillmark.desktop"));
    EXPECT_EQ(m_dir.read("user.reg").find("\"Quillmark\"="), std::string::npos);
}

TEST_F(SettingsStores, ASavePutsTheRunValueAndTheEntryInStep)
{
    constexpr std::string_view run_value =
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n"
        "\"Quillmark\"=\"\\\"/usr/bin/quillmark\\\" --tray\"\n";
    constexpr std::string_view entry = "[Desktop Entry]\nType=Application\nExec=/usr/bin/q\n";
    struct Case {
        char const* what;
        bool with_run_value;
        // The user's entry, and one in the system's config folder.
        std::optional<std::string> user_entry, system_entry;
    };
    using std::nullopt;
    Case const cases[] = {
        { "nothing", false, nullopt, nullopt },
        { "the value and its entry", true, std::string(entry), nullopt },
        { "the value without an entry", true, nullopt, nullopt },
        { "the entry without the value", false, std::string(entry), nullopt },
        { "the entry deleted by the desktop", true, std::string(entry) + "Hidden=true\n", nullopt },
        { "the entry switched off", true, std::string(entry) + "X-GNOME-Autostart-enabled=false\n",
          nullopt },
        { "the system's entry", false, nullopt, std::string(entry) },
        { "the system's entry hidden by the user's", true, "[Desktop Entry]\nHidden=true\n",
          std::string(entry) },
    };
    for (auto const& c : cases) {
        for (bool autostart : { false, true }) {
            SCOPED_TRACE(std::string(c.what) + (autostart ? ", saved on" : ", saved off"));
            write_registry(c.with_run_value ? run_value : "");
            fs::remove_all(m_dir / "config/autostart");
            fs::remove_all(m_dir / "xdg/autostart");
            if (c.user_entry)
                m_dir.write("config/autostart/Quillmark.desktop", *c.user_entry);
            if (c.system_entry)
                m_dir.write("xdg/autostart/Quillmark.desktop", *c.system_entry);

            auto persisted = quillmark::persist_settings({ "PageUp", "/shots", autostart, false });
            ASSERT_TRUE(persisted) << persisted.error();
            // What the switch shows at the next start is what the session will start.
            EXPECT_EQ(quillmark::load_settings().autostart, autostart);
            EXPECT_EQ(platform::autostart_entry_enabled("Quillmark"), autostart);
        }
    }
}

TEST_F(SettingsStores, SetsADamagedRegistryFileAsideAndWritesEveryStore)
{
    m_dir.write("user.reg", "not a registry file");
    Settings const record { "PageUp", "/shots", true, true };
    auto persisted = quillmark::persist_settings(record);
    ASSERT_TRUE(persisted) << persisted.error();
    EXPECT_EQ(quillmark::load_settings(), record);
    EXPECT_TRUE(fs::exists(m_dir / "config/autostart/Quillmark.desktop"));
    auto recoveries = platform::take_registry_recoveries();
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(test::file_bytes(recoveries[0].damaged_copy), "not a registry file");
}

TEST_F(SettingsStores, KeepsTheRegistryValuesWhenTheFileCannotBeWritten)
{
    struct Case {
        char const* what;
        std::function<void()> prepare;
        std::string error;
    };
    Case const cases[] = {
        { "settings dir is a file", [&] { m_dir.write("data/Quillmark", "x"); },
          "File exists (os error 17)" },
        { "settings.json is a folder",
          [&] { fs::create_directories(m_dir / "data/Quillmark/settings.json"); },
          "Is a directory (os error 21)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_dir / "data");
        fs::remove(m_dir / "user.reg");
        c.prepare();
        auto persisted = quillmark::persist_settings({ "PageUp", "/shots", false, true });
        ASSERT_FALSE(persisted);
        EXPECT_EQ(persisted.error(), c.error);
        // The next start takes hotkey, folder and telemetry from the registry values.
        EXPECT_EQ(quillmark::load_settings(), (Settings { "PageUp", "/shots", false, true }));
    }
}
