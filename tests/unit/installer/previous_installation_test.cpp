/*
 * Checks how an earlier installation is found in the machine registry and removed. The fixture
 * points the registry at a temporary file, puts its own bin folder first on PATH, writes uninstall
 * entries, and writes shell scripts that record their arguments in the file "asked" before running
 * a given body. Tests cover version comparison, finding the own entry or an installer-service
 * entry, and running the found uninstaller or command, where the exit status and what is left on
 * disk decide the reported PreviousRemoval.
 */
#include "installer/previous_installation.h"

#include "platform/paths.h"
#include "platform/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/shell_word.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using installer::PreviousInstallation;
using installer::PreviousRemoval;
using installer::RunKind;

constexpr char const* uninstall_root = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A machine registry of its own, with uninstall entries.
class PreviousInstallationTest : public testing::Test {
  protected:
    PreviousInstallationTest()
    {
        m_env.set("QUILLMARK_HKLM_FILE", (m_dir / "machine.reg").string());
        // m_dir/bin comes first on PATH so that a command named msiexec resolves to the script
        // written there and not to a system program.
        m_env.set("PATH", (m_dir / "bin").string() + ":/usr/bin:/bin");
    }

    // Each pair is written as a text value under uninstall_root followed by the key name, and the
    // key is created if it is missing.
    void set_entry(std::string const& key,
                   std::vector<std::pair<std::string, std::string>> const& values)
    {
        auto opened = platform::create_registry_key(
            platform::RegistryRoot::LocalMachine, uninstall_root + key,
            platform::RegistryAccess::Full, platform::RegistryView::Bits64);
        ASSERT_TRUE(opened) << opened.error();
        for (auto const& [name, text] : values)
            ASSERT_TRUE(opened->set_value(name, platform::registry_text_value(text)));
    }

    // DisplayVersion is written only for a non-empty version, so an empty string tests an entry
    // with no version at all; the second key's default value holds the uninstaller's parent
    // folder.
    void set_own_entry(std::string const& version, std::string const& uninstaller)
    {
        std::vector<std::pair<std::string, std::string>> values = { { "DisplayName", "Quillmark" },
                                                                    { "Publisher", "tessaranvik" },
                                                                    { "UninstallString",
                                                                      "\"" + uninstaller + "\"" } };
        if (!version.empty())
            values.emplace_back("DisplayVersion", version);
        set_entry("Quillmark", values);
        auto installer = platform::create_registry_key(
            platform::RegistryRoot::LocalMachine, "Software\\tessaranvik\\Quillmark",
            platform::RegistryAccess::Full, platform::RegistryView::Bits64);
        ASSERT_TRUE(installer);
        ASSERT_TRUE(installer->set_value(
            "", platform::registry_text_value(platform::parent_folder(uninstaller))));
    }

    // A stand-in program: a shell script with its arguments noted in "asked".
    void write_program(std::string const& relative, std::string const& body)
    {
        // printf writes each argument on its own line and replaces "asked" on every run, so after
        // a call the file holds only the latest arguments; shell_word keeps a blank in the path
        // from splitting it.
        m_dir.write(relative, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " +
                                  test::shell_word((m_dir / "asked").string()) + "\n" + body +
                                  "\n");
        ::chmod((m_dir / relative).c_str(), 0755);
    }

    test::TempDir m_dir;
    test::ScopedEnv m_env;
};

} // namespace

TEST(PreviousInstallationVersions, CompareAsMajorMinorPatch)
{
    struct Case {
        std::string_view a, b;
        std::optional<int> result;
    };
    // The expected results compare numbers part by part, so 2.1.0 is below 2.10.0; an empty
    // version is below any version, and anything other than three numeric parts, such as "2.1" or
    // "2.1.0-beta", gives no result.
    constexpr Case cases[] = {
        { "2.1.0", "2.0.3", 1 },
        { "2.1.0", "2.1.0", 0 },
        { "2.1.0", "2.10.0", -1 },
        { "2.1.0", "10.0.0", -1 },
        { "2.1.0", "", 1 },
        { "", "2.1.0", -1 },
        { "2.1.0", "2.1", std::nullopt },
        { "2.1.0", "2.1.0-beta", std::nullopt },
        { "2.1.0", "v2", std::nullopt },
        { "2.1.0", "2..1", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " against " + std::string(c.b));
        EXPECT_EQ(installer::compare_versions(c.a, c.b), c.result);
    }
}

TEST_F(PreviousInstallationTest, FindsTheOwnEntryWithItsVersionOrNothing)
{
    EXPECT_FALSE(installer::find_previous_installation()) << "no entry at all";
    struct Case {
        std::string version;
        std::optional<int> comparison;
    };
    // The expected comparisons equal comparing 2.1.0 with the found version: 2.0.3 gives 1, 3.0.0
    // gives -1, a missing version gives 1 as an empty one does, and "two" gives none.
    Case const cases[] = {
        { "2.0.3", 1 }, { "2.1.0", 0 }, { "3.0.0", -1 }, { "", 1 }, { "two", std::nullopt }
    };
    for (auto const& c : cases) {
        // The first pass has no key to delete, so its result is dropped; later passes clear the
        // previous case's entries, including the default value written by set_own_entry.
        SCOPED_TRACE(c.version);
        (void)platform::delete_registry_key(platform::RegistryRoot::LocalMachine, "Software",
                                            platform::KeyDeletion::WithEverythingBelow);
        set_own_entry(c.version, "/opt/Quillmark/uninstall");
        auto found = installer::find_previous_installation();
        ASSERT_TRUE(found);
        EXPECT_FALSE(found->is_msi);
        EXPECT_EQ(found->installed_version, c.version);
        EXPECT_EQ(found->comparison, c.comparison);
    }
    // An own entry with neither a default value nor an uninstall command counts as none.
    ASSERT_TRUE(platform::delete_registry_key(platform::RegistryRoot::LocalMachine, "Software",
                                              platform::KeyDeletion::WithEverythingBelow));
    // This entry has a name and a version but no UninstallString and, after the deletion above, no
    // default value, so nothing is reported.
    set_entry("Quillmark", { { "DisplayName", "Quillmark" }, { "DisplayVersion", "2.0.3" } });
    EXPECT_FALSE(installer::find_previous_installation());
}

TEST_F(PreviousInstallationTest, FindsAnInstallerServiceEntryByNameAndPublisher)
{
    // The display name and publisher differ from the own entry only in letter case and still
    // match; the key named Another has a longer display name and is not the one returned.
    set_entry("{8F9A5B21-0000-4000-8000-000000000001}",
              { { "DisplayName", "QUILLMARK" },
                { "Publisher", "Tessaranvik" },
                { "DisplayVersion", "1.9.0" },
                { "UninstallString", "MsiExec.exe /X{8F9A5B21}" } });
    set_entry("Another", { { "DisplayName", "Quillmark Pro" }, { "Publisher", "tessaranvik" } });
    auto found = installer::find_previous_installation();
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->is_msi);
    EXPECT_EQ(found->msi_uninstall_command, "MsiExec.exe /X{8F9A5B21}");
    EXPECT_EQ(found->installed_version, "1.9.0");
    EXPECT_EQ(found->comparison, 1);
}

TEST_F(PreviousInstallationTest, RunsTheEarlierUninstallerInPlaceAndJudgesWhatItLeft)
{
    auto old_folder = m_dir / "Old Quillmark";
    struct Case {
        std::string what;
        std::string body;
        RunKind kind;
        PreviousRemoval removal;
        std::string asked;
    };
    // The body deletes the old program file only in the cases meant to leave it gone.
    std::string const removes_program =
        "rm -f " + test::shell_word((old_folder / "quillmark").string());
    // Exit status 0 with the program gone reads as Removed, status 1 as Cancelled, and status 0
    // with the program still there or status 2 as Failed; the uninstaller gets "_?=" with the old
    // folder, preceded by "/P" for a passive run.
    Case const cases[] = {
        { "removed", removes_program + "; exit 0", RunKind::Interactive, PreviousRemoval::Removed,
          "_?=" + old_folder.string() + "\n" },
        { "removed, passively", removes_program + "; exit 0", RunKind::Passive,
          PreviousRemoval::Removed, "/P\n_?=" + old_folder.string() + "\n" },
        { "cancelled", "exit 1", RunKind::Interactive, PreviousRemoval::Cancelled,
          "_?=" + old_folder.string() + "\n" },
        { "a program left behind", "exit 0", RunKind::Interactive, PreviousRemoval::Failed,
          "_?=" + old_folder.string() + "\n" },
        { "failed", removes_program + "; exit 2", RunKind::Interactive, PreviousRemoval::Failed,
          "_?=" + old_folder.string() + "\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // The program, the uninstaller script and the entry are rewritten on each pass because a
        // Removed case deletes the whole old folder.
        m_dir.write("Old Quillmark/quillmark", "old program");
        write_program("Old Quillmark/uninstall", c.body);
        set_own_entry("2.0.3", (old_folder / "uninstall").string());
        auto previous = installer::find_previous_installation();
        ASSERT_TRUE(previous);
        EXPECT_EQ(installer::remove_previous_installation(*previous, c.kind, old_folder.string()),
                  c.removal);
        EXPECT_EQ(m_dir.read("asked"), c.asked);
        // After a removal the earlier uninstaller and its empty folder go too.
        EXPECT_EQ(std::filesystem::exists(old_folder), c.removal != PreviousRemoval::Removed);
    }
    // An uninstaller that is not there cannot run: that counts as failed.
    std::filesystem::remove_all(old_folder);
    // The registry entry still names the now missing uninstaller, while the program file is
    // present again.
    m_dir.write("Old Quillmark/quillmark", "old program");
    auto previous = installer::find_previous_installation();
    ASSERT_TRUE(previous);
    EXPECT_EQ(installer::remove_previous_installation(*previous, RunKind::Interactive,
                                                      old_folder.string()),
              PreviousRemoval::Failed);
}

TEST_F(PreviousInstallationTest, RunsAnInstallerServiceCommandAsGiven)
{
    // UninstallString here is a full command line: its first word is found on PATH and the
    // remaining words reach the script unchanged.
    set_entry("{8F9A5B21}", { { "DisplayName", "Quillmark" },
                              { "Publisher", "tessaranvik" },
                              { "UninstallString", "msiexec /x {8F9A5B21} /qn" } });
    struct Case {
        std::string body;
        PreviousRemoval removal;
    };
    // A shell keeps only the low eight bits of an exit status, so "exit 1603" ends with 1603 mod
    // 256 = 67, which is neither 0 nor 1 and reads as Failed.
    Case const cases[] = { { "exit 0", PreviousRemoval::Removed },
                           { "exit 1", PreviousRemoval::Cancelled },
                           { "exit 1603", PreviousRemoval::Failed } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.body);
        write_program("bin/msiexec", c.body);
        auto previous = installer::find_previous_installation();
        ASSERT_TRUE(previous);
        // The folder passed here does not exist; in these cases the result follows the command's
        // exit status alone.
        EXPECT_EQ(installer::remove_previous_installation(*previous, RunKind::Passive,
                                                          (m_dir / "none").string()),
                  c.removal);
        // The passive run adds no "/P" here: the recorded arguments are the entry's own words
        // only.
        EXPECT_EQ(m_dir.read("asked"), "/x\n{8F9A5B21}\n/qn\n");
    }
}
