/*
 * Checks how load_settings builds a Settings record of hotkey, folder, autostart and telemetry
 * from its stores. It starts from defaults, then applies the settings file, then the registry
 * values. The legacy hotkey file is consulted only when the settings file cannot be read, and
 * autostart comes from the Run value together with an autostart entry. Each SettingsStores test
 * sets files below the fixture's m_dir with write_settings_file, write_registry or m_dir.write
 * before loading. read_legacy_hotkey is checked on its own against a fresh temporary folder for
 * each case, with the current folder switched into it.
 */
#include "app/settings_load.h"

#include "tests/support/scoped_current_folder.h"
#include "tests/unit/app/settings_store_fixture.h"

#include <filesystem>
#include <unistd.h>

using quillmark::Settings;

namespace {

// A complete record with every known key. Its autostart of true is expected to load as false,
// because no Run value exists unless a test writes one.
constexpr std::string_view valid_file =
    R"({"hotkey":"F5","folder":"/file/folder","autostart":true,"telemetry":true})";
// Header of the Run key in the registry file's text form; tests append value lines after it.
constexpr std::string_view run_section =
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n";
// Header of the key whose Hotkey, Screenshots and Telemetry values override the settings file.
constexpr std::string_view quillmark_section = "[HKEY_CURRENT_USER\\Software\\Quillmark]\n";

using test::ScopedCurrentFolder;

} // namespace

// With no settings file, registry or legacy hotkey, every field falls back: PrintScreen, the
// fixture's default folder, and autostart and telemetry off.
TEST_F(SettingsStores, LoadsTheDefaultsFromNothing)
{
    EXPECT_EQ(quillmark::load_settings(),
              (Settings { "PrintScreen", default_folder(), false, false }));
}

TEST_F(SettingsStores, LoadsTheSettingsFileOrKeepsTheDefaults)
{
    struct Case {
        std::string_view file;
        Settings settings;
    };
    // A missing telemetry reads as false, while a missing autostart rejects the whole file. A
    // three-element array is accepted and an unknown key is ignored. A duplicate known key, bytes
    // before the opening brace, empty text and trailing text each reject the file, so all defaults
    // return.
    Case const cases[] = {
        { valid_file,
          { "F5", "/file/folder", false, true } }, // autostart always follows the Run value
        { R"({"hotkey":"F5","folder":"/f","autostart":false})", { "F5", "/f", false, false } },
        { R"({"hotkey":"F5","folder":"/f","telemetry":true})",
          { "PrintScreen", default_folder(), false, false } },
        { R"(["F6","/g",true])", { "F6", "/g", false, false } },
        { R"({"hotkey":"F5","folder":"/f","autostart":false,"theme":"dark"})",
          { "F5", "/f", false, false } },
        { R"({"hotkey":"F5","hotkey":"F6","folder":"/f","autostart":false})",
          { "PrintScreen", default_folder(), false, false } },
        { "\xEF\xBB\xBF{\"hotkey\":\"F5\",\"folder\":\"/f\",\"autostart\":false}",
          { "PrintScreen", default_folder(), false, false } },
        { "", { "PrintScreen", default_folder(), false, false } },
        { R"({"hotkey":"F5","folder":"/f","autostart":false} trailing)",
          { "PrintScreen", default_folder(), false, false } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        write_settings_file(c.file);
        // A rejected file is still a read file: the legacy hotkey file is not consulted.
        m_dir.write("data/Quillmark/hotkey.txt", "33");
        // hotkey.txt holds 33, which loads as PageUp elsewhere, so getting PrintScreen for a
        // rejected file shows the legacy file was skipped.
        EXPECT_EQ(quillmark::load_settings(), c.settings);
    }
}

// The legacy value 33 is expected to load as PageUp in three states: no settings file, a settings
// file whose text cannot be read, and a settings.json that is a folder.
TEST_F(SettingsStores, ReadsTheLegacyHotkeyOnlyWhenTheSettingsFileCannotBeRead)
{
    m_dir.write("data/Quillmark/hotkey.txt", " 33\r\n");
    EXPECT_EQ(quillmark::load_settings().hotkey, "PageUp");
    // The stray byte makes the text unreadable, which counts like a missing file rather than a
    // rejected record, so the legacy hotkey still applies.
    write_settings_file("{\"hotkey\":\"\xFF\",\"folder\":\"/f\",\"autostart\":false}");
    EXPECT_EQ(quillmark::load_settings().hotkey, "PageUp");
    std::filesystem::remove(m_dir / "data/Quillmark/settings.json");
    // A folder in the file's place makes reading fail too.
    std::filesystem::create_directories(m_dir / "data/Quillmark/settings.json");
    EXPECT_EQ(quillmark::load_settings().hotkey, "PageUp");
}

// read_legacy_hotkey is given its places explicitly: the settings folder, the folder beside the
// program when its path is known, and the current folder.
TEST_F(SettingsStores, ReadsTheLegacyHotkeyFromItsThreePlaces)
{
    struct Case {
        char const* what;
        std::optional<std::string_view> in_settings_dir, beside_program, in_current_folder;
        bool program_known;
        std::optional<std::string> hotkey;
    };
    // A present, readable file in the settings folder decides alone: only the exact text 33,
    // trimmed of surrounding white space, gives PageUp. For example, "34" there yields nullopt
    // although bin holds 33. An unreadable file there falls through to the next place. The current
    // folder is used only when the program path is unknown, and then the file beside the program
    // is not read.
    Case const cases[] = {
        { "33 with white space", "\t 33 \r\n", std::nullopt, std::nullopt, true, "PageUp" },
        { "33 with Unicode spaces",
          "\xC2\xA0"
          "33\xE3\x80\x80",
          std::nullopt, std::nullopt, true, "PageUp" },
        { "another number", "34", "33", std::nullopt, true, std::nullopt },
        { "the name itself", "PageUp", std::nullopt, std::nullopt, true, std::nullopt },
        { "33 and more", "33 33", std::nullopt, std::nullopt, true, std::nullopt },
        { "settings dir not UTF-8",
          "\xFF"
          "33",
          "33", std::nullopt, true, "PageUp" },
        { "only beside the program", std::nullopt, "33", std::nullopt, true, "PageUp" },
        { "current folder unused while the program is known", std::nullopt, std::nullopt, "33",
          true, std::nullopt },
        { "current folder when the program is unknown", std::nullopt, "33", "33\n", false,
          "PageUp" },
        { "nothing anywhere", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir places;
        if (c.in_settings_dir)
            places.write("settings/hotkey.txt", *c.in_settings_dir);
        if (c.beside_program)
            places.write("bin/hotkey.txt", *c.beside_program);
        if (c.in_current_folder)
            places.write("cwd/hotkey.txt", *c.in_current_folder);
        // The cwd folder must exist even when no hotkey file is written into it, so the current
        // folder can be switched there.
        std::filesystem::create_directories(places / "cwd");
        ScopedCurrentFolder in(places / "cwd");
        // The program path names bin/quillmark, which is never created; the "only beside the
        // program" case shows hotkey.txt is still found in bin.
        quillmark::LegacyHotkeyPlaces where {
            (places / "settings").string(),
            c.program_known ? std::optional((places / "bin/quillmark").string()) : std::nullopt
        };
        EXPECT_EQ(quillmark::read_legacy_hotkey(where), c.hotkey);
    }
}

TEST_F(SettingsStores, LetsRegistryValuesOverrideTheFile)
{
    struct Case {
        char const* what;
        std::string values;
        Settings settings;
    };
    // Hotkey and Screenshots take any text type: an expand string is kept literally and a multi
    // string is joined with a newline, while a dword Hotkey is ignored. Empty texts still
    // override. Telemetry turns off from a dword 0 or a four-byte big-endian 0. A qword, a
    // three-byte value or a text leaves the file's true. Autostart stays false because no Run
    // value is written.
    Case const cases[] = {
        { "all three",
          "\"Hotkey\"=\"PageUp\"\n\"Screenshots\"=\"/reg/folder\"\n\"Telemetry\"=dword:00000000\n",
          { "PageUp", "/reg/folder", false, false } },
        { "expand string literal",
          "\"Hotkey\"=hex(2):25,00,41,00,25,00,00,00\n",
          { "%A%", "/file/folder", false, true } },
        { "multi string",
          "\"Screenshots\"=hex(7):61,00,00,00,62,00,00,00,00,00\n",
          { "F5", "a\nb", false, true } },
        { "hotkey as a number",
          "\"Hotkey\"=dword:00000021\n",
          { "F5", "/file/folder", false, true } },
        { "empty texts", "\"Hotkey\"=\"\"\n\"Screenshots\"=\"\"\n", { "", "", false, true } },
        { "telemetry 5", "\"Telemetry\"=dword:00000005\n", { "F5", "/file/folder", false, true } },
        { "telemetry big-endian 0",
          "\"Telemetry\"=hex(5):00,00,00,00\n",
          { "F5", "/file/folder", false, false } },
        { "telemetry as a qword",
          "\"Telemetry\"=hex(b):00,00,00,00,00,00,00,00\n",
          { "F5", "/file/folder", false, true } },
        { "telemetry of 3 bytes",
          "\"Telemetry\"=hex(4):00,00,00\n",
          { "F5", "/file/folder", false, true } },
        { "telemetry as text", "\"Telemetry\"=\"0\"\n", { "F5", "/file/folder", false, true } },
        { "no values", "", { "F5", "/file/folder", false, true } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Both stores are rewritten in each case, so no value from an earlier case carries over.
        write_settings_file(valid_file);
        write_registry(std::string(quillmark_section) + c.values);
        EXPECT_EQ(quillmark::load_settings(), c.settings);
    }
}

// Autostart is expected only when the Run key holds a text value named Quillmark (matched
// regardless of case, whatever program it names, even empty) and an enabled entry exists, the
// user's or the system's. A number value, another name, a missing entry, Hidden=true,
// X-GNOME-Autostart-enabled=false, or a user entry hiding the system's turns it off.
TEST_F(SettingsStores, TakesAutostartFromTheRunValueAndItsEntry)
{
    std::string const this_program =
        std::string(run_section) + "\"Quillmark\"=\"\\\"/usr/bin/quillmark\\\" --tray\"\n";
    constexpr std::string_view entry =
        "[Desktop Entry]\nType=Application\nName=Quillmark\nExec=/usr/bin/quillmark --tray\n";
    struct Case {
        char const* what;
        std::string registry;
        // The user's entry, and one in the system's config folder.
        std::optional<std::string> user_entry, system_entry;
        bool autostart;
    };
    using std::nullopt;
    Case const cases[] = {
        { "this program", this_program, std::string(entry), nullopt, true },
        { "another program", std::string(run_section) + "\"Quillmark\"=\"/usr/bin/other\"\n",
          std::string(entry), nullopt, true },
        { "an empty text", std::string(run_section) + "\"quillmark\"=\"\"\n", std::string(entry),
          nullopt, true },
        { "the system's entry", this_program, nullopt, std::string(entry), true },
        { "a number", std::string(run_section) + "\"Quillmark\"=dword:00000001\n",
          std::string(entry), nullopt, false },
        { "another value", std::string(run_section) + "\"Other\"=\"/usr/bin/quillmark\"\n",
          std::string(entry), nullopt, false },
        { "an entry without the value", "", std::string(entry), nullopt, false },
        { "the value without an entry", this_program, nullopt, nullopt, false },
        { "the entry deleted by the desktop", this_program, std::string(entry) + "Hidden=true\n",
          nullopt, false },
        { "the entry switched off", this_program,
          std::string(entry) + "X-GNOME-Autostart-enabled=false\n", nullopt, false },
        { "the system's entry hidden by the user's", this_program, "[Desktop Entry]\nHidden=true\n",
          std::string(entry), false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // The file says autostart false, so any true can only come from the Run value and its
        // entry.
        write_settings_file(R"({"hotkey":"F5","folder":"/f","autostart":false})");
        write_registry(c.registry);
        // Both autostart folders are cleared, because each case only adds entry files.
        std::filesystem::remove_all(m_dir / "config/autostart");
        std::filesystem::remove_all(m_dir / "xdg/autostart");
        if (c.user_entry)
            m_dir.write("config/autostart/Quillmark.desktop", *c.user_entry);
        if (c.system_entry)
            m_dir.write("xdg/autostart/Quillmark.desktop", *c.system_entry);
        EXPECT_EQ(quillmark::load_settings().autostart, c.autostart);
    }
}

TEST_F(SettingsStores, IgnoresADamagedRegistryFile)
{
    write_settings_file(valid_file);
    // The Hotkey string is left unterminated, so the whole registry file is ignored. Neither
    // PageUp nor the later Run value applies, and the file's values load with autostart off.
    m_dir.write("user.reg", std::string("Windows Registry Editor Version 5.00\n") +
                                std::string(quillmark_section) + "\"Hotkey\"=\"PageUp\n" +
                                std::string(run_section) + "\"Quillmark\"=\"x\"\n");
    EXPECT_EQ(quillmark::load_settings(), (Settings { "F5", "/file/folder", false, true }));
}
