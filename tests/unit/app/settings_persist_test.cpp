/*
 * Checks persist_settings, which writes a record to the registry file, the settings file and the
 * autostart entry, against what load_settings and the platform's autostart checks read back. With
 * Update, start at login is set to the record's autostart; with Keep, the Run value and entry are
 * left as found and only the other stores take the record. The tests pin the order of a save:
 * registry values before the settings file, start at login last. A start-at-login change that
 * cannot be made fails with the system's text and leaves every store unchanged. A damaged registry
 * file is set aside and recorded, and the save goes on.
 */
#include "app/settings_persist.h"

#include "app/settings_load.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/registry_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/read_only_folder.h"
#include "tests/unit/app/settings_store_fixture.h"

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using quillmark::Settings;
using enum quillmark::LoginStart;

namespace {

// Path of the running test program. A missing path fails the test, and the empty fallback makes
// the later comparison fail instead of throwing.
std::string own_path()
{
    auto path = platform::own_program_path();
    EXPECT_TRUE(path);
    return path.value_or("");
}

} // namespace

TEST_F(SettingsStores, PersistedSettingsLoadBack)
{
    // The texts include non-ASCII letters, quotes, backslashes, a tab, a newline and empty fields.
    // The first record has autostart on and the next off, so the loop also checks that a later
    // save removes the entry.
    for (Settings const& settings : {
             Settings { "Control+Shift+KeyS", "/home/u/Снимки \"экрана\"", true, true },
             Settings { "PageUp", "C:\\Shots", false, false },
             Settings { "", "", true, false },
             Settings { "F5", "/tab\there\nnew line", false, true },
         }) {
        SCOPED_TRACE(settings.hotkey + " " + settings.folder);
        auto persisted = quillmark::persist_settings(settings, Update);
        ASSERT_TRUE(persisted) << persisted.error();
        // Each save must load back equal, write exactly settings_to_json, and leave an entry just
        // when autostart is on.
        EXPECT_EQ(quillmark::load_settings(), settings);
        EXPECT_EQ(m_dir.read("data/Quillmark/settings.json"),
                  quillmark::settings_to_json(settings));
        EXPECT_EQ(fs::exists(m_dir / "config/autostart/Quillmark.desktop"), settings.autostart);
    }
}

// Pins the whole user.reg text: every parent of the Run key as an empty section, the Run value
// quoting the program path with --tray after it, and Telemetry as a dword.
TEST_F(SettingsStores, WritesTheRegistryValuesAndTheAutostartEntry)
{
    auto persisted = quillmark::persist_settings({ "PageUp", "/shots", true, true }, Update);
    ASSERT_TRUE(persisted) << persisted.error();
    auto program = own_path();
    std::string quoted_program;
    // A backslash or quote gets a backslash before it, as the registry file's string form
    // requires; for example, C:\a"b becomes C:\\a\"b.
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
    // Only an Exec line ending in --tray is checked, not the exact program path in it.
    EXPECT_NE(entry.find("\nExec="), std::string::npos) << entry;
    EXPECT_NE(entry.find(" --tray\n"), std::string::npos) << entry;
}

TEST_F(SettingsStores, SwitchingAutostartOffRemovesTheValueAndTheEntry)
{
    ASSERT_TRUE(quillmark::persist_settings({ "PageUp", "/shots", false, false },
                                            Update)); // no Run value yet
    // The first save, made before any Run value exists, must succeed; then on and off again must
    // remove both the entry and the value.
    ASSERT_TRUE(quillmark::persist_settings({ "PageUp", "/shots", true, false }, Update));
    ASSERT_TRUE(fs::exists(m_dir / "config/autostart/Quillmark.desktop"));
    ASSERT_TRUE(quillmark::persist_settings({ "PageUp", "/shots", false, false }, Update));
    EXPECT_FALSE(fs::exists(m_dir / "config/autostart/Quillmark.desktop"));
    // No text `"Quillmark"=` anywhere means the Run value was deleted, not just emptied.
    EXPECT_EQ(m_dir.read("user.reg").find("\"Quillmark\"="), std::string::npos);
}

// Start at login as a save may find it: the Run value, the user's entry and one in the system's
// config folder, as the program, the setup program or the desktop's own tools left them.
struct LoginStartCase {
    char const* what;
    bool with_run_value;
    // Texts of the user's entry and the system's entry; nullopt means no file.
    std::optional<std::string> user_entry, system_entry;
};

// The Run value as another tool might leave it, pointing at /usr/bin/quillmark. A Keep save is
// checked by finding this text unchanged in user.reg.
constexpr std::string_view run_value =
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n"
    "\"Quillmark\"=\"\\\"/usr/bin/quillmark\\\" --tray\"\n";

// Eight starting states covering value and entry combinations, including desktop-hidden,
// switched-off and system entries. This entry has no Name line.
std::vector<LoginStartCase> login_start_cases()
{
    std::string const entry = "[Desktop Entry]\nType=Application\nExec=/usr/bin/q\n";
    using std::nullopt;
    return {
        { "nothing", false, nullopt, nullopt },
        { "the value and its entry", true, entry, nullopt },
        { "the value without an entry", true, nullopt, nullopt },
        { "the entry without the value", false, entry, nullopt },
        { "the entry deleted by the desktop", true, entry + "Hidden=true\n", nullopt },
        { "the entry switched off", true, entry + "X-GNOME-Autostart-enabled=false\n", nullopt },
        { "the system's entry", false, nullopt, entry },
        { "the system's entry hidden by the user's", true, "[Desktop Entry]\nHidden=true\n",
          entry },
    };
}

// What the case's stores hold, as the fixture's files.
class LoginStartStores : public SettingsStores {
  protected:
    // The registry holds only the Run value or nothing. Both autostart folders are emptied before
    // the case's entries are written, so earlier iterations leave nothing behind.
    void prepare(LoginStartCase const& c)
    {
        write_registry(c.with_run_value ? run_value : "");
        fs::remove_all(m_dir / "config/autostart");
        fs::remove_all(m_dir / "xdg/autostart");
        if (c.user_entry)
            m_dir.write("config/autostart/Quillmark.desktop", *c.user_entry);
        if (c.system_entry)
            m_dir.write("xdg/autostart/Quillmark.desktop", *c.system_entry);
    }

    // nullopt when no user entry exists, so comparing with the case's user_entry also checks the
    // file's presence.
    std::optional<std::string> user_entry() const
    {
        if (!fs::exists(m_dir / "config/autostart/Quillmark.desktop"))
            return std::nullopt;
        return m_dir.read("config/autostart/Quillmark.desktop");
    }
};

// From each starting state and for each target flag, an Update save must make load_settings and
// the platform's entry check agree with the saved flag.
TEST_F(LoginStartStores, ASavePutsTheRunValueAndTheEntryInStep)
{
    for (auto const& c : login_start_cases()) {
        for (bool autostart : { false, true }) {
            SCOPED_TRACE(std::string(c.what) + (autostart ? ", saved on" : ", saved off"));
            prepare(c);
            auto persisted =
                quillmark::persist_settings({ "PageUp", "/shots", autostart, false }, Update);
            ASSERT_TRUE(persisted) << persisted.error();
            // What the switch shows at the next start is what the session will start.
            EXPECT_EQ(quillmark::load_settings().autostart, autostart);
            EXPECT_EQ(platform::autostart_entry_enabled("Quillmark"), autostart);
        }
    }
}

TEST_F(LoginStartStores, ASaveThatKeepsStartAtLoginLeavesTheRunValueAndTheEntryAsTheyAre)
{
    for (auto const& c : login_start_cases()) {
        for (bool autostart : { false, true }) {
            SCOPED_TRACE(std::string(c.what) + (autostart ? ", saved on" : ", saved off"));
            prepare(c);
            // Read before the save, so the entry's state can be compared after a Keep save.
            bool const started = platform::autostart_entry_enabled("Quillmark");
            Settings const record { "PageUp", "/shots", autostart, true };
            auto persisted = quillmark::persist_settings(record, Keep);
            ASSERT_TRUE(persisted) << persisted.error();
            // With Keep, the user's entry text, its presence and the Run value must all be exactly
            // as prepared, whatever the record's autostart.
            EXPECT_EQ(user_entry(), c.user_entry);
            auto registry = m_dir.read("user.reg");
            EXPECT_EQ(registry.find(run_value) != std::string::npos, c.with_run_value) << registry;
            EXPECT_EQ(platform::autostart_entry_enabled("Quillmark"), started);
            // The other stores have the record.
            EXPECT_EQ(m_dir.read("data/Quillmark/settings.json"),
                      quillmark::settings_to_json(record));
            auto loaded = quillmark::load_settings();
            EXPECT_EQ(loaded.hotkey, "PageUp");
            EXPECT_TRUE(loaded.telemetry);
            // The loaded flag reflects the stores as found, not the record. For example, "the
            // entry without the value" has started true but no Run value, so it loads false.
            EXPECT_EQ(loaded.autostart, c.with_run_value && started);
        }
    }
}

// Start at login is written last: a save that fails before it leaves the session starting the
// program as the page still shows it, the old flag.
TEST_F(LoginStartStores, ASaveThatFailsLeavesStartAtLoginAsItWas)
{
    auto const cases = login_start_cases();
    // "nothing" and "the value and its entry" start off and on respectively, so both directions of
    // a flip are tried.
    for (auto const& c : { cases[0], cases[1] }) {
        SCOPED_TRACE(c.what);
        prepare(c);
        fs::remove_all(m_dir / "data");
        // A folder in settings.json's place makes the file write fail after the registry values
        // are written.
        fs::create_directories(m_dir / "data/Quillmark/settings.json");
        bool const was_on = quillmark::autostart_now();
        // The save asks to flip start at login, so any change made before the failure would show.
        auto persisted = quillmark::persist_settings({ "PageUp", "/shots", !was_on, true }, Update);
        ASSERT_FALSE(persisted);
        EXPECT_EQ(persisted.error(), "Is a directory (os error 21)");
        EXPECT_EQ(user_entry(), c.user_entry);
        EXPECT_EQ(quillmark::autostart_now(), was_on);
        // The registry values before the file are written, for the next start.
        EXPECT_EQ(quillmark::load_settings().hotkey, "PageUp");
    }
}

// Start at login changed where its part cannot be changed: an autostart folder on a read-only
// mount (or one this user may not write), no such folder below one, a registry file that cannot
// be written. The save fails with the system's text and every store is left as it was, so that
// the window, which falls back to the flag it had, shows what the session will do. Where nothing
// needs changing there (nothing to remove), the save goes through.
TEST_F(LoginStartStores, AChangeOfStartAtLoginThatCannotBeMadeLeavesEveryStoreAsItWas)
{
    std::string const entry = "[Desktop Entry]\nType=Application\nExec=/usr/bin/q\n";
    using std::nullopt;
    // read_only is the folder locked during the save. fails tells whether the save must fail with
    // that folder's refusal text, or succeed and leave start at login off.
    struct Case {
        char const* what;
        LoginStartCase stores;
        // Below the fixture's folder.
        char const* read_only;
        bool saved_on;
        bool fails;
    };
    Case const cases[] = {
        { "the entry switched off", { "", true, entry, nullopt }, "config/autostart", false, true },
        { "the entry without the value switched off",
          { "", false, entry, nullopt },
          "config/autostart",
          false,
          true },
        { "the system's entry to be hidden",
          { "", true, nullopt, entry },
          "config/autostart",
          false,
          true },
        { "switched on", { "", false, nullopt, nullopt }, "config/autostart", true, true },
        { "switched on without the folder", { "", false, nullopt, nullopt }, "config", true, true },
        { "switched on, the registry read-only",
          { "", false, nullopt, nullopt },
          "registry",
          true,
          true },
        { "switched off, the registry read-only",
          { "", true, entry, nullopt },
          "registry",
          false,
          true },
        { "switched off with nothing to remove",
          { "", false, nullopt, nullopt },
          "config/autostart",
          false,
          false },
        { "switched off without the folder",
          { "", false, nullopt, nullopt },
          "config",
          false,
          false },
        { "the value without an entry switched off",
          { "", true, nullopt, nullopt },
          "config/autostart",
          false,
          false },
    };
    // The registry file in a folder of its own, which can be made read-only by itself.
    auto const registry = m_dir / "registry/user.reg";
    // The registry file is moved into a folder of its own, so locking that folder affects only the
    // registry.
    m_env.set("QUILLMARK_HKCU_FILE", registry.string());
    // What the stores hold: the registry's keys and values, the user's entry, the settings file.
    auto stores = [&] {
        // Stays empty when no registry file exists. A parse failure fails the test and also leaves
        // it empty.
        platform::RegistryNode keys;
        if (fs::exists(registry)) {
            auto parsed = platform::parse_registry_file(test::file_bytes(registry),
                                                        platform::RegistryRoot::CurrentUser);
            EXPECT_TRUE(parsed) << parsed.error();
            keys = parsed.value_or(keys);
        }
        auto settings_file = m_dir / "data/Quillmark/settings.json";
        // Snapshot of all three stores, compared whole after a failed save.
        return std::tuple(keys, user_entry(),
                          fs::exists(settings_file) ? std::optional(test::file_bytes(settings_file))
                                                    : nullopt);
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(c.stores);
        fs::create_directories(registry.parent_path());
        // prepare writes the registry into m_dir/user.reg; it is moved to the path set in
        // QUILLMARK_HKCU_FILE.
        fs::rename(m_dir / "user.reg", registry);
        // The locked folder must exist. In the "without the folder" cases it is config, so
        // config/autostart is missing below a read-only parent.
        fs::create_directories(m_dir / c.read_only);
        bool const was_on = quillmark::autostart_now();
        Settings const old_record { "PrintScreen", "/old", was_on, false };
        // The old record carries the current start-at-login state, so after a failed save it loads
        // back equal.
        write_settings_file(quillmark::settings_to_json(old_record));
        auto const before = stores();
        Settings const record { "PageUp", "/shots", c.saved_on, true };
        std::optional<std::string> failure;
        {
            // Locked only for this block, so the snapshot and the loads below run unlocked.
            test::ReadOnlyFolder read_only(m_dir / c.read_only);
            ASSERT_TRUE(read_only.made());
            auto persisted = quillmark::persist_settings(record, Update);
            if (!persisted)
                failure = persisted.error();
            if (c.fails) {
                // The save's error must be the refusal text that the read-only folder reports.
                EXPECT_EQ(failure, read_only.refusal());
            }
        }
        if (c.fails) {
            EXPECT_TRUE(stores() == before) << "a store changed";
            EXPECT_EQ(quillmark::autostart_now(), was_on);
            EXPECT_EQ(quillmark::load_settings(), old_record);
        } else {
            EXPECT_EQ(failure, nullopt);
            EXPECT_FALSE(quillmark::autostart_now());
            EXPECT_EQ(quillmark::load_settings(), record);
        }
    }
}

TEST_F(SettingsStores, SetsADamagedRegistryFileAsideAndWritesEveryStore)
{
    // Text that cannot parse as a registry file.
    m_dir.write("user.reg", "not a registry file");
    Settings const record { "PageUp", "/shots", true, true };
    auto persisted = quillmark::persist_settings(record, Update);
    ASSERT_TRUE(persisted) << persisted.error();
    EXPECT_EQ(quillmark::load_settings(), record);
    EXPECT_TRUE(fs::exists(m_dir / "config/autostart/Quillmark.desktop"));
    auto recoveries = platform::take_registry_recoveries();
    // Exactly one recovery is recorded, and its damaged copy holds the old bytes unchanged.
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(test::file_bytes(recoveries[0].damaged_copy), "not a registry file");
}

// When the settings file cannot be written, the save fails with the system's text, yet the
// registry values are already in place.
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
        // Removing user.reg means the registry values loaded afterwards can only come from this
        // save.
        fs::remove(m_dir / "user.reg");
        c.prepare();
        auto persisted = quillmark::persist_settings({ "PageUp", "/shots", false, true }, Update);
        ASSERT_FALSE(persisted);
        EXPECT_EQ(persisted.error(), c.error);
        // The next start takes hotkey, folder and telemetry from the registry values.
        EXPECT_EQ(quillmark::load_settings(), (Settings { "PageUp", "/shots", false, true }));
    }
}
