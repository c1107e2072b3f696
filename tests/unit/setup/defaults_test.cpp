/*
 * Tests setup_defaults, which builds the proposed Choices from what the main program left behind.
 * It reads the hand-over values in the user registry, the Run value together with the autostart
 * desktop entry, and the uninstall key's InstallLocation in the machine registry. Both registries
 * are .reg text files in the private home; QUILLMARK_HKLM_FILE points to the machine one. Each
 * test writes those files and compares the proposal. Values of a type it does not take, and
 * damaged files, leave the built-in proposal in place.
 */
#include "setup/defaults.h"

#include "tests/unit/app/settings_store_fixture.h"

#include <filesystem>

using quillmark_setup::Choices;

namespace {

constexpr std::string_view handover = "[HKEY_CURRENT_USER\\Software\\Quillmark]\n";
constexpr std::string_view run = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n";
// The uninstall key is looked up both in the 64-bit view and in the Wow6432Node 32-bit view.
constexpr std::string_view uninstall_64 =
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmark]\n";
constexpr std::string_view uninstall_32 =
    "[HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmark]\n";

// Both registry roots, the user's and the machine's, in files of the private home.
class SetupDefaults : public SettingsStores {
  protected:
    SetupDefaults() { m_env.set("QUILLMARK_HKLM_FILE", (m_dir / "machine.reg").string()); }

    void write_machine_registry(std::string_view sections) const
    {
        // The header line that the .reg text format starts with.
        m_dir.write("machine.reg", "Windows Registry Editor Version 5.00\n\n" + std::string(sections));
    }
    // The built-in proposal: a fixed install folder, PrintScreen, the default folder, autostart
    // off and telemetry on.
    Choices proposal() const { return { "/opt/Quillmark", "PrintScreen", default_folder(), false, true }; }
};

} // namespace

TEST_F(SetupDefaults, ProposesTheDefaultsWithAnEmptyRegistry)
{
    EXPECT_EQ(quillmark_setup::setup_defaults(), proposal());
}

TEST_F(SetupDefaults, ProposesTheDocumentsFolderAndWithoutAnyFolderARelativeOne)
{
    // $HOME inside user-dirs.dirs is expanded, so the proposal sits under Docs. With neither HOME
    // nor XDG_CONFIG_HOME set, a relative folder is proposed.
    m_dir.write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    EXPECT_EQ(quillmark_setup::setup_defaults().folder, (m_dir / "Docs/Quillmark/Screenshots").string());
    m_env.set("HOME", std::nullopt);
    m_env.set("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(quillmark_setup::setup_defaults().folder, "Quillmark/Screenshots");
}

TEST_F(SetupDefaults, TakesTheHandOverValuesTheMainProgramReads)
{
    struct Case {
        std::string_view name;
        std::string values;
        Choices choices;
    };
    auto const folder = default_folder();
    // Text values are taken as they stand, even when empty, and that includes the expandable and
    // multi-string types. A numeric hotkey is ignored. Telemetry turns off only for a four-byte
    // dword equal to 0, in either byte order. The value 5, the text "0", a qword and a three-byte
    // dword all leave it on. An unpaired surrogate is replaced instead of making the value fail.
    Case const cases[] = {
        { "all three", "\"Hotkey\"=\"PageUp\"\n\"Screenshots\"=\"/reg/folder\"\n\"Telemetry\"=dword:00000000\n",
          { "/opt/Quillmark", "PageUp", "/reg/folder", false, false } },
        { "empty texts", "\"Hotkey\"=\"\"\n\"Screenshots\"=\"\"\n", { "/opt/Quillmark", "", "", false, true } },
        { "expand and multi strings",
          "\"Hotkey\"=hex(2):25,00,41,00,25,00,00,00\n\"Screenshots\"=hex(7):61,00,00,00,62,00,00,00,00,00\n",
          { "/opt/Quillmark", "%A%", "a\nb", false, true } },
        { "a number hotkey", "\"Hotkey\"=dword:00000021\n", { "/opt/Quillmark", "PrintScreen", folder, false, true } },
        { "telemetry 5", "\"Telemetry\"=dword:00000005\n", { "/opt/Quillmark", "PrintScreen", folder, false, true } },
        { "telemetry 0 big-endian", "\"Telemetry\"=hex(5):00,00,00,00\n",
          { "/opt/Quillmark", "PrintScreen", folder, false, false } },
        { "telemetry as text", "\"Telemetry\"=\"0\"\n", { "/opt/Quillmark", "PrintScreen", folder, false, true } },
        { "telemetry as qword", "\"Telemetry\"=hex(b):00,00,00,00,00,00,00,00\n",
          { "/opt/Quillmark", "PrintScreen", folder, false, true } },
        { "telemetry of 3 bytes", "\"Telemetry\"=hex(4):00,00,00\n",
          { "/opt/Quillmark", "PrintScreen", folder, false, true } },
        { "an unpaired surrogate", "\"Hotkey\"=hex(1):00,d8,41,00,00,00\n",
          { "/opt/Quillmark", "\xEF\xBF\xBD" "A", folder, false, true } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        write_registry(std::string(handover) + c.values);
        EXPECT_EQ(quillmark_setup::setup_defaults(), c.choices);
    }
}

TEST_F(SetupDefaults, ProposesAutostartAsTheMainProgramReadsIt)
{
    constexpr std::string_view entry =
        "[Desktop Entry]\nType=Application\nExec=/opt/Quillmark/quillmark --tray\n";
    std::string const hidden = std::string(entry) + "Hidden=true\n";
    struct Case {
        std::string_view value;
        std::optional<std::string_view> entry;
        bool autostart;
    };
    // Autostart is proposed only when the Run value of that name is a text, of any content and
    // even empty, and the desktop entry exists without Hidden=true. A dword value, another name, a
    // missing entry or a hidden entry all give false.
    Case const cases[] = {
        { "\"Quillmark\"=\"\\\"/opt/Quillmark/quillmark\\\" --tray\"\n", entry, true },
        { "\"Quillmark\"=\"anything\"\n", entry, true },
        { "\"Quillmark\"=\"\"\n", entry, true },
        { "\"Quillmark\"=dword:00000001\n", entry, false },
        { "\"Other\"=\"x\"\n", entry, false },
        { "\"Quillmark\"=\"anything\"\n", std::nullopt, false },
        { "\"Quillmark\"=\"anything\"\n", hidden, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.entry ? std::string(*c.entry) : "no entry"));
        write_registry(std::string(run) + std::string(c.value));
        // The autostart folder is removed each time, so that an entry from the previous case
        // cannot decide the next one.
        std::filesystem::remove_all(m_dir / "config/autostart");
        if (c.entry)
            m_dir.write("config/autostart/Quillmark.desktop", *c.entry);
        EXPECT_EQ(quillmark_setup::setup_defaults().autostart, c.autostart);
    }
}

TEST_F(SetupDefaults, ProposesTheEarlierInstallFolderWithoutItsQuotes)
{
    struct Case {
        std::string_view name;
        std::string sections;
        std::string install;
    };
    auto location = [](std::string_view text) { return "\"InstallLocation\"=\"" + std::string(text) + "\"\n"; };
    // One pair of surrounding quotes is stripped and inner quotes stay. A value that is only
    // quotes gives an empty folder, while an empty text or a dword keeps the default. The 64-bit
    // view wins unless its value is empty.
    Case const cases[] = {
        { "quoted", std::string(uninstall_64) + location("\\\"/opt/My Apps\\\""), "/opt/My Apps" },
        { "plain", std::string(uninstall_64) + location("/srv/q"), "/srv/q" },
        { "only quotes", std::string(uninstall_64) + location("\\\"\\\""), "" },
        { "inner quotes stay", std::string(uninstall_64) + location("\\\"/a\\\"b\\\""), "/a\"b" },
        { "empty", std::string(uninstall_64) + location(""), "/opt/Quillmark" },
        { "a number", std::string(uninstall_64) + "\"InstallLocation\"=dword:00000001\n", "/opt/Quillmark" },
        { "32-bit view", std::string(uninstall_32) + location("/old"), "/old" },
        { "both views", std::string(uninstall_32) + location("/old") + "\n" + std::string(uninstall_64) + location("/new"),
          "/new" },
        { "32-bit when 64-bit is empty",
          std::string(uninstall_32) + location("/old") + "\n" + std::string(uninstall_64) + location(""), "/old" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        write_machine_registry(c.sections);
        EXPECT_EQ(quillmark_setup::setup_defaults().install, c.install);
    }
}

TEST_F(SetupDefaults, KeepsTheProposalWhenTheRegistryFilesAreDamaged)
{
    // Neither file parses as registry text, and the proposal stays the built-in one.
    m_dir.write("user.reg", "not a registry file");
    m_dir.write("machine.reg", "\xff\xfe garbage");
    EXPECT_EQ(quillmark_setup::setup_defaults(), proposal());
}
