/*
 * Tests a registry kept in text files in the .reg format, one file per root (current user, local
 * machine), with each file's place taken from environment variables. Keys are opened or created
 * through the platform functions, and values are read, written and deleted through the key objects
 * they return. The RegistryStore fixture points HOME, XDG_CONFIG_HOME and both root-file variables
 * into a fresh temp directory, so each fixture test starts with no registry files at all. The
 * tests compare exact file text after each change and cover case-insensitive lookup, the deletion
 * rules, the 32-bit view, recovery of damaged files through take_registry_recoveries, mirroring of
 * the user's Run key into autostart entries, and snapshot and restore of a root. Errors are
 * compared as the exact text strings the store reports.
 */
#include "platform/registry.h"

#include "platform/autostart.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include "tests/support/file_bytes.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::RegistryAccess;
using platform::RegistryRoot;
using platform::RegistryType;
using platform::RegistryValue;
using platform::RegistryView;

namespace {

// Every file the store writes begins with this line, so each expected file text is built by
// appending sections to it.
constexpr std::string_view header = "Windows Registry Editor Version 5.00\n";
// The error text expected whenever a file, key or value is absent, including a key read from a
// damaged or unreadable file.
constexpr char const* missing = "No such file or directory (os error 2)";

// Both roots and the autostart folder live in a fresh temp dir.
class RegistryStore : public testing::Test {
  protected:
    // Members are constructed before this body runs, so the temp dir path is ready here; m_env is
    // declared last and so is destroyed before m_dir.
    RegistryStore()
    {
        m_env.set("HOME", m_dir.path().string());
        // Autostart entries mirrored from the Run key land under config/autostart, and the store's
        // own default folder for the user file sits below this directory.
        m_env.set("XDG_CONFIG_HOME", (m_dir / "config").string());
        // Both named files sit in registry/ inside the temp dir, so tests can read and write
        // user.reg and machine.reg directly.
        m_env.set("QUILLMARK_HKCU_FILE", (m_dir / "registry/user.reg").string());
        m_env.set("QUILLMARK_HKLM_FILE", (m_dir / "registry/machine.reg").string());
    }

    std::string user_file() const { return m_dir.read("registry/user.reg"); }

    test::TempDir m_dir;
    test::ScopedEnv m_env;
};

// Opens the key read-only and yields nullopt when it cannot be opened, so a comparison with
// nullopt covers both a missing key and a missing value; a failed query_value is still reported as
// a test failure.
std::optional<RegistryValue> query(RegistryRoot root, std::string_view path, std::string_view name,
                                   RegistryView view = RegistryView::Native)
{
    auto key = platform::open_registry_key(root, path, RegistryAccess::Read, view);
    if (!key)
        return std::nullopt;
    auto value = key->query_value(name);
    // EXPECT rather than ASSERT, because ASSERT macros only work in functions returning void.
    EXPECT_TRUE(value) << value.error();
    // query_value succeeds with an optional that is empty for an absent name, so *value is already
    // the optional to return.
    return value ? *value : std::nullopt;
}

} // namespace

// Without a file, a named subkey fails to open, but the root path "" still opens and reports any
// value as absent; reading must never create the registry folder.
TEST_F(RegistryStore, StartsEmptyWithoutAFile)
{
    auto key = platform::open_registry_key(RegistryRoot::CurrentUser, "Software\\Quillmark",
                                           RegistryAccess::Read);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), missing);
    auto root = platform::open_registry_key(RegistryRoot::CurrentUser, "", RegistryAccess::Read);
    ASSERT_TRUE(root) << root.error();
    auto value = root->query_value("Anything");
    ASSERT_TRUE(value) << value.error();
    EXPECT_FALSE(value->has_value());
    EXPECT_FALSE(fs::exists(m_dir / "registry"));
}

// Shows the written layout: each parent key gets its own section, a blank line comes before every
// section, non-ASCII text stays as plain UTF-8, and a dword has eight hex digits. Setting Hotkey a
// second time replaces it where it was, so it stays first.
TEST_F(RegistryStore, KeepsTypedValuesInAReadableFile)
{
    auto key = platform::create_registry_key(RegistryRoot::CurrentUser, "Software\\Quillmark",
                                             RegistryAccess::Full);
    ASSERT_TRUE(key) << key.error();
    ASSERT_TRUE(key->set_value("Hotkey", platform::registry_text_value("PageUp")));
    ASSERT_TRUE(key->set_value("Screenshots", platform::registry_text_value("/home/u/Снимки")));
    ASSERT_TRUE(key->set_value("Telemetry", platform::registry_dword_value(1)));
    ASSERT_TRUE(key->set_value("Hotkey", platform::registry_text_value("PrintScreen")));

    EXPECT_EQ(user_file(), std::string(header) + "\n[HKEY_CURRENT_USER\\Software]\n\n"
                                                 "[HKEY_CURRENT_USER\\Software\\Quillmark]\n"
                                                 "\"Hotkey\"=\"PrintScreen\"\n"
                                                 "\"Screenshots\"=\"/home/u/Снимки\"\n"
                                                 "\"Telemetry\"=dword:00000001\n");
    // Key paths and value names are matched ignoring case, while the file keeps the spelling used
    // when the key was created.
    EXPECT_EQ(query(RegistryRoot::CurrentUser, "software\\QUILLMARK", "hotkey"),
              platform::registry_text_value("PrintScreen"));
    EXPECT_EQ(query(RegistryRoot::CurrentUser, "Software\\Quillmark", "Telemetry"),
              platform::registry_dword_value(1));
    EXPECT_EQ(query(RegistryRoot::CurrentUser, "Software\\Quillmark", "Missing"), std::nullopt);
    // The two roots are separate files, so a key written under the user root is not seen under the
    // machine root.
    EXPECT_EQ(query(RegistryRoot::LocalMachine, "Software\\Quillmark", "Hotkey"), std::nullopt);
}

// Each value type must come back byte for byte, including shapes the type does not normally allow:
// a String of one byte with no terminator and a Dword of one byte, which cannot be written as a
// dword: line.
TEST_F(RegistryStore, KeepsEveryTypeByteExact)
{
    // The strings are built with explicit lengths so the embedded NULs are kept; a u"" literal
    // without a length would stop at the first NUL.
    std::vector<RegistryValue> values = {
        platform::registry_text_value("text"),
        { RegistryType::ExpandString, platform::utf16le_bytes(std::u16string(u"%HOME%\0", 7)) },
        { RegistryType::MultiString, platform::utf16le_bytes(std::u16string(u"a\0b\0\0", 5)) },
        platform::registry_dword_value(0xdeadbeef),
        { RegistryType::DwordBigEndian, { 1, 2, 3, 4 } },
        { RegistryType::Qword, { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { RegistryType::Binary, { 0, 255, 10, 13 } },
        { RegistryType::String, { 'x' } },
        { RegistryType::Dword, { 1 } },
    };
    auto key = platform::create_registry_key(RegistryRoot::LocalMachine, "Software\\Types",
                                             RegistryAccess::Full);
    ASSERT_TRUE(key) << key.error();
    // ASSERT inside the loop stops at the first failing write, so the read loop only runs once all
    // values are stored.
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_TRUE(key->set_value("v" + std::to_string(i), values[i]));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Tags any failure in this pass with the value's index.
        SCOPED_TRACE(i);
        EXPECT_EQ(query(RegistryRoot::LocalMachine, "Software\\Types", "v" + std::to_string(i)),
                  values[i]);
    }
}

// A hand-edited file: a UTF-8 byte order mark, CRLF line endings, a comment line starting with
// ';', no section for the parent Software key, a hex(2) expand string, and a dword of one digit.
// The reader must accept all of them.
TEST_F(RegistryStore, ReadsHandEditedFiles)
{
    m_dir.write("registry/user.reg", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
                                     "; edited by hand\r\n"
                                     "[HKEY_CURRENT_USER\\Software\\Quillmark]\r\n"
                                     "\"Hotkey\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                                     "\"Telemetry\"=dword:5\r\n");
    // hex(2) bytes become the raw value bytes, here two UTF-16LE characters between percent signs
    // plus a two-byte terminator.
    EXPECT_EQ(query(RegistryRoot::CurrentUser, "Software\\Quillmark", "Hotkey"),
              (RegistryValue { RegistryType::ExpandString, { '%', 0, 'A', 0, '%', 0, 0, 0 } }));
    EXPECT_EQ(query(RegistryRoot::CurrentUser, "Software\\Quillmark", "Telemetry"),
              platform::registry_dword_value(5));
}

// delete_value also ignores case, and deleting the same value again fails with the missing text
// instead of succeeding a second time.
TEST_F(RegistryStore, DeletesValues)
{
    auto key = platform::create_registry_key(RegistryRoot::CurrentUser, "Software\\Quillmark",
                                             RegistryAccess::Full);
    ASSERT_TRUE(key) << key.error();
    ASSERT_TRUE(key->set_value("Hotkey", platform::registry_text_value("PageUp")));
    EXPECT_TRUE(key->delete_value("HOTKEY"));
    EXPECT_EQ(query(RegistryRoot::CurrentUser, "Software\\Quillmark", "Hotkey"), std::nullopt);
    auto again = key->delete_value("Hotkey");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), missing);
}

// OnlyWhenEmpty refuses a key that still has subkeys and returns the directory-not-empty text,
// while WithEverythingBelow removes a whole subtree, values included. Once the last child is gone
// the parent counts as empty. The root path "" cannot be deleted.
TEST_F(RegistryStore, DeletesKeysWholeOrOnlyWhenEmpty)
{
    using platform::KeyDeletion;
    // Creates a machine key with full access and returns the key object by value.
    auto make = [](std::string_view path) {
        auto key =
            platform::create_registry_key(RegistryRoot::LocalMachine, path, RegistryAccess::Full);
        EXPECT_TRUE(key) << key.error();
        return *key;
    };
    // A key exists when a read-only open succeeds.
    auto exists = [](std::string_view path) {
        return platform::open_registry_key(RegistryRoot::LocalMachine, path, RegistryAccess::Read)
            .has_value();
    };
    // The empty name sets Deep's default value, so the subtree removed later holds a value and not
    // only keys.
    ASSERT_TRUE(
        make("Software\\Maker\\Product\\Deep").set_value("", platform::registry_text_value("x")));
    // Other has neither values nor subkeys; its key object is discarded.
    make("Software\\Maker\\Other");

    // Maker still has Product and Other below it, so this delete must fail.
    auto not_empty = platform::delete_registry_key(RegistryRoot::LocalMachine, "Software\\Maker",
                                                   KeyDeletion::OnlyWhenEmpty);
    ASSERT_FALSE(not_empty);
    EXPECT_EQ(not_empty.error(), "Directory not empty (os error 39)");
    // The path's case differs from the stored spelling, yet the subtree is still found and
    // removed.
    EXPECT_TRUE(platform::delete_registry_key(RegistryRoot::LocalMachine, "SOFTWARE\\maker\\product",
                                              KeyDeletion::WithEverythingBelow));
    EXPECT_FALSE(exists("Software\\Maker\\Product"));
    EXPECT_TRUE(platform::delete_registry_key(RegistryRoot::LocalMachine, "Software\\Maker\\Other",
                                              KeyDeletion::OnlyWhenEmpty));
    EXPECT_TRUE(platform::delete_registry_key(RegistryRoot::LocalMachine, "Software\\Maker",
                                              KeyDeletion::OnlyWhenEmpty));
    EXPECT_FALSE(exists("Software\\Maker"));
    // Deleting Maker leaves its parent Software in place.
    EXPECT_TRUE(exists("Software"));

    // Deleting a key that is already gone fails with the missing text in either mode.
    auto missing_key = platform::delete_registry_key(RegistryRoot::LocalMachine, "Software\\Maker",
                                                     KeyDeletion::WithEverythingBelow);
    ASSERT_FALSE(missing_key);
    EXPECT_EQ(missing_key.error(), missing);
    EXPECT_EQ(platform::delete_registry_key(RegistryRoot::LocalMachine, "",
                                            KeyDeletion::WithEverythingBelow)
                  .error(),
              "Invalid argument (os error 22)");
}

// delete_empty_registry_keys starts at the given path and deletes each key that has no values and
// no subkeys, walking upward until it meets one that holds something. Case one: Deep goes, then
// Product, which is now empty, and Maker stops the walk because it still has Other. Case two: Gone
// and Missing do not exist and are skipped, Empty and Other go, and Maker stops the walk because
// of Product.
TEST_F(RegistryStore, DeletesEmptyKeysUpToTheFirstThatHoldsSomething)
{
    // Deliberately not in the store's layout, with no parent sections and no blank lines, so a
    // case expecting exactly this text proves the file was not rewritten at all.
    auto const written = std::string(header) +
                         "[HKEY_LOCAL_MACHINE\\Software\\Keep]\n\"Version\"=\"1\"\n"
                         "[HKEY_LOCAL_MACHINE\\Software\\Maker\\Product\\Deep]\n"
                         "[HKEY_LOCAL_MACHINE\\Software\\Maker\\Other\\Empty]\n";
    // The layout the store writes for the part every changing case keeps: Software with Keep and
    // its value.
    auto const keep = std::string(header) +
                      "\n[HKEY_LOCAL_MACHINE\\Software]\n\n"
                      "[HKEY_LOCAL_MACHINE\\Software\\Keep]\n\"Version\"=\"1\"\n";
    struct Case {
        std::string_view path;
        std::string file;
    };
    Case const cases[] = {
        { "Software\\Maker\\Product\\Deep",
          keep + "\n[HKEY_LOCAL_MACHINE\\Software\\Maker]\n\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Maker\\Other]\n\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Maker\\Other\\Empty]\n" },
        // A missing key is passed over for its parent.
        { "SOFTWARE\\maker\\other\\Empty\\Missing\\Gone",
          keep + "\n[HKEY_LOCAL_MACHINE\\Software\\Maker]\n\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Maker\\Product]\n\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Maker\\Product\\Deep]\n" },
        // A key that holds something stays, and so do the keys above it: nothing changes.
        { "Software\\Keep", written },
        { "Software\\Maker", written },
        { "Software\\Missing", written },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case restores the original file first, so the cases do not depend on each other.
        m_dir.write("registry/machine.reg", written);
        ASSERT_TRUE(platform::delete_empty_registry_keys(RegistryRoot::LocalMachine, c.path));
        EXPECT_EQ(m_dir.read("registry/machine.reg"), c.file);
    }
}

// In the 32-bit view, Vendor\App lives under Software\Wow6432Node. The walk removes App, Vendor
// and the Wow6432Node key itself, and stops at Software because Mine is still there.
TEST_F(RegistryStore, DeletesEmptyKeysInTheMachine32BitView)
{
    ASSERT_TRUE(platform::create_registry_key(RegistryRoot::LocalMachine, "Software\\Vendor\\App",
                                              RegistryAccess::Full, RegistryView::Bits32));
    ASSERT_TRUE(platform::create_registry_key(RegistryRoot::LocalMachine, "Software\\Mine",
                                              RegistryAccess::Full));
    ASSERT_TRUE(platform::delete_empty_registry_keys(
        RegistryRoot::LocalMachine, "Software\\Vendor\\App", RegistryView::Bits32));
    EXPECT_EQ(m_dir.read("registry/machine.reg"), std::string(header) +
                                                      "\n[HKEY_LOCAL_MACHINE\\Software]\n\n"
                                                      "[HKEY_LOCAL_MACHINE\\Software\\Mine]\n");
}

// When a root loses its last key its file is removed. In the store's own place below
// XDG_CONFIG_HOME, the folder goes with it unless something else lives there; the folder of a file
// named by QUILLMARK_HKCU_FILE always stays, and XDG_CONFIG_HOME itself is never removed.
TEST_F(RegistryStore, ARootLeftEmptyHasNoFileAndTheStoresOwnFolderGoesWithIt)
{
    struct Case {
        std::string_view name;
        // QUILLMARK_HKCU_FILE, or nothing for the store's own place below XDG_CONFIG_HOME.
        std::optional<std::string> named_file;
        // Another file of the user's in the folder of the root's file.
        bool folder_holds_more;
        // The folder of the root's file stays.
        bool folder_stays;
    };
    Case const cases[] = {
        { "own place", std::nullopt, false, false },
        { "own place with more in it", std::nullopt, true, true },
        { "named file", (m_dir / "registry/user.reg").string(), false, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting nullopt unsets the variable, which sends the user file to the store's own place.
        m_env.set("QUILLMARK_HKCU_FILE", c.named_file);
        // The path is taken from the same function the store uses, so each case follows whichever
        // place it picked; it resolves here because HOME and XDG_CONFIG_HOME are set.
        auto file = fs::path(*platform::registry_file_path(RegistryRoot::CurrentUser));
        auto key = platform::create_registry_key(RegistryRoot::CurrentUser, "Software\\Quillmark",
                                                 RegistryAccess::Full);
        ASSERT_TRUE(key) << key.error();
        ASSERT_TRUE(key->set_value("Hotkey", platform::registry_text_value("PageUp")));
        // A file of the user's beside the registry file keeps that folder in place.
        if (c.folder_holds_more)
            std::ofstream(file.parent_path() / "notes.txt") << "mine";
        ASSERT_TRUE(fs::exists(file));

        ASSERT_TRUE(key->delete_value("Hotkey"));
        // Deleting the only value still leaves the Software and Quillmark sections, so the file
        // remains.
        EXPECT_TRUE(fs::exists(file)) << "a key without values is still something";
        // Removing Software with everything below leaves the root with nothing in it.
        ASSERT_TRUE(platform::delete_registry_key(RegistryRoot::CurrentUser, "Software",
                                                  platform::KeyDeletion::WithEverythingBelow));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(fs::exists(file.parent_path()), c.folder_stays);
        EXPECT_TRUE(fs::is_directory(m_dir / "config"));
        // Clears both places so the next case starts from nothing, and recreates config so its
        // is_directory check can hold again.
        fs::remove_all(m_dir / "config");
        fs::remove_all(m_dir / "registry");
        fs::create_directories(m_dir / "config");
    }
}

// When the root's file is a symlink and the root becomes empty, the link stays and its target is
// rewritten to the header line alone instead of being removed.
TEST_F(RegistryStore, ARootLeftEmptyBehindALinkStaysLinked)
{
    m_dir.write("elsewhere/real.reg", std::string(header));
    fs::create_directories(m_dir / "registry");
    fs::create_symlink(m_dir / "elsewhere/real.reg", m_dir / "registry/user.reg");
    ASSERT_TRUE(
        platform::create_registry_key(RegistryRoot::CurrentUser, "Software", RegistryAccess::Full));
    ASSERT_TRUE(platform::delete_registry_key(RegistryRoot::CurrentUser, "Software",
                                              platform::KeyDeletion::OnlyWhenEmpty));
    EXPECT_TRUE(fs::is_symlink(m_dir / "registry/user.reg"));
    EXPECT_EQ(m_dir.read("elsewhere/real.reg"), header);
}

// Creating with Read access still creates the key, but a key opened for reading refuses changes
// with the permission text. Hotkey never existed, so the access check comes before the value
// lookup.
TEST_F(RegistryStore, RefusesChangesThroughAKeyOpenedForReading)
{
    ASSERT_TRUE(platform::create_registry_key(RegistryRoot::CurrentUser, "Software\\Quillmark",
                                              RegistryAccess::Read));
    auto key = platform::open_registry_key(RegistryRoot::CurrentUser, "Software\\Quillmark",
                                           RegistryAccess::Read);
    ASSERT_TRUE(key) << key.error();
    auto set = key->set_value("Hotkey", platform::registry_text_value("PageUp"));
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), "Permission denied (os error 13)");
    auto deleted = key->delete_value("Hotkey");
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error(), "Permission denied (os error 13)");
}

// subkey_names lists only direct children (gamma, not deep), sorted ignoring case so Alpha comes
// before beta, each in the spelling it was created with. Creating a deep path with Read access
// also creates every missing key above it.
TEST_F(RegistryStore, ListsSubkeysIgnoringCase)
{
    for (auto path : { "Software\\Clients\\beta", "Software\\Clients\\Alpha",
                       "Software\\Clients\\gamma\\deep" })
        ASSERT_TRUE(
            platform::create_registry_key(RegistryRoot::LocalMachine, path, RegistryAccess::Read));
    auto key = platform::open_registry_key(RegistryRoot::LocalMachine, "software\\clients",
                                           RegistryAccess::Read);
    ASSERT_TRUE(key) << key.error();
    auto names = key->subkey_names();
    ASSERT_TRUE(names) << names.error();
    EXPECT_EQ(*names, (std::vector<std::string> { "Alpha", "beta", "gamma" }));
}

// The machine's 32-bit view maps Software to Software\Wow6432Node. The native view sees the value
// there, the 32-bit view given the full Wow6432Node path does not add the node a second time, and
// the 64-bit view does not find the key under the plain path.
TEST_F(RegistryStore, PutsTheMachine32BitViewUnderWow6432Node)
{
    auto key = platform::create_registry_key(RegistryRoot::LocalMachine, "Software\\Vendor\\App",
                                             RegistryAccess::Full, RegistryView::Bits32);
    ASSERT_TRUE(key) << key.error();
    ASSERT_TRUE(key->set_value("pv", platform::registry_text_value("1.0")));
    EXPECT_EQ(query(RegistryRoot::LocalMachine, "Software\\Wow6432Node\\Vendor\\App", "pv"),
              platform::registry_text_value("1.0"));
    EXPECT_EQ(
        query(RegistryRoot::LocalMachine, "Software\\Vendor\\App", "pv", RegistryView::Bits32),
        platform::registry_text_value("1.0"));
    EXPECT_EQ(query(RegistryRoot::LocalMachine, "Software\\Wow6432Node\\Vendor\\App", "pv",
                    RegistryView::Bits32),
              platform::registry_text_value("1.0"));
    EXPECT_FALSE(platform::open_registry_key(RegistryRoot::LocalMachine, "Software\\Vendor\\App",
                                             RegistryAccess::Read, RegistryView::Bits64));

    // The user's Software key is shared by both views.
    auto user = platform::create_registry_key(RegistryRoot::CurrentUser, "Software\\Vendor",
                                              RegistryAccess::Full, RegistryView::Bits32);
    ASSERT_TRUE(user) << user.error();
    ASSERT_TRUE(user->set_value("pv", platform::registry_text_value("2.0")));
    EXPECT_EQ(query(RegistryRoot::CurrentUser, "Software\\Vendor", "pv", RegistryView::Bits64),
              platform::registry_text_value("2.0"));
}

namespace {

// The files of a folder, by name.
std::set<std::string> files_in(fs::path const& folder)
{
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The damaged copies beside a file, by name.
std::vector<fs::path> damaged_copies_of(fs::path const& file)
{
    std::vector<fs::path> copies;
    for (auto const& name : files_in(file.parent_path()))
        if (name.starts_with(file.filename().string() + ".damaged-"))
            copies.push_back(file.parent_path() / name);
    return copies;
}

constexpr std::string_view damaged_user_file =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_CURRENT_USER\\Software\\Setup]\n\"Language\"=\"ru\"\n"
    "[HKEY_CURRENT_USER\\Software\\Quillmark]\n\"Hotkey\"=\"unterminated\n\"Telemetry\"=dword:1\n";
constexpr std::string_view damaged_problem = "строка 6: нет закрывающей кавычки";

} // namespace

// Reading a damaged file treats the root as missing and changes nothing: no copy, no rewrite, and
// no recovery queued.
TEST_F(RegistryStore, ReadsADamagedFileAsMissingWithoutTouchingIt)
{
    m_dir.write("registry/user.reg", damaged_user_file);
    auto opened = platform::open_registry_key(RegistryRoot::CurrentUser, "Software\\Setup",
                                              RegistryAccess::Read);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), missing);
    EXPECT_EQ(files_in(m_dir / "registry"), (std::set<std::string> { "user.reg" }));
    EXPECT_EQ(user_file(), damaged_user_file);
    EXPECT_TRUE(platform::take_registry_recoveries().empty());
}

// The first change to a damaged file copies it aside and rewrites it with everything that still
// parses. Here the broken Hotkey line is dropped, Telemetry after it is kept, and the new Hotkey
// is appended after it. The rewritten file has the store's layout, with Quillmark before Setup.
TEST_F(RegistryStore, AChangeSetsADamagedFileAsideAndKeepsWhatStillReads)
{
    m_dir.write("registry/user.reg", damaged_user_file);
    auto key = platform::create_registry_key(RegistryRoot::CurrentUser, "Software\\Quillmark",
                                             RegistryAccess::Full);
    ASSERT_TRUE(key) << key.error();
    ASSERT_TRUE(key->set_value("Hotkey", platform::registry_text_value("PageUp")));

    auto copies = damaged_copies_of(m_dir / "registry/user.reg");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(test::file_bytes(copies[0]), damaged_user_file);
    // The copy is readable and writable only by its owner, whatever the damaged file's own mode
    // was.
    EXPECT_EQ(fs::status(copies[0]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(user_file(), std::string(header) + "\n[HKEY_CURRENT_USER\\Software]\n\n"
                                                 "[HKEY_CURRENT_USER\\Software\\Quillmark]\n"
                                                 "\"Telemetry\"=dword:00000001\n"
                                                 "\"Hotkey\"=\"PageUp\"\n\n"
                                                 "[HKEY_CURRENT_USER\\Software\\Setup]\n"
                                                 "\"Language\"=\"ru\"\n");
    auto file = (m_dir / "registry/user.reg").string();
    auto recoveries = platform::take_registry_recoveries();
    ASSERT_EQ(recoveries.size(), 1u);
    // Each recovery names the file, its copy and the problem, and is handed out once by
    // take_registry_recoveries.
    EXPECT_EQ(recoveries[0], (platform::RegistryRecovery { file, copies[0].string(),
                                                           std::string(damaged_problem) }));
    // The user-facing message embeds the file path, the problem, and only the file name of the
    // copy.
    EXPECT_EQ(platform::registry_recovery_text(recoveries[0]),
              "Файл реестра " + file + " был повреждён (строка 6: нет закрывающей кавычки). " +
                  "Прежнее содержимое сохранено рядом в файле " + copies[0].filename().string() +
                  ", а в сам файл записано всё, что удалось прочитать.");
    auto name = copies[0].filename().string();
    // The suffix is not compared, only its width against a sample name and its final Z.
    EXPECT_TRUE(name.size() == std::string("user.reg.damaged-20260301T101500Z").size() &&
                name.ends_with("Z"))
        << name;

    // The file is sound now: later changes set nothing aside.
    ASSERT_TRUE(key->set_value("Screenshots", platform::registry_text_value("/shots")));
    EXPECT_EQ(damaged_copies_of(m_dir / "registry/user.reg").size(), 1u);
    EXPECT_TRUE(platform::take_registry_recoveries().empty());

    // Damaged again in the same run: this damage gets a copy of its own.
    m_dir.write("registry/user.reg", "garbage");
    ASSERT_TRUE(platform::create_registry_key(RegistryRoot::CurrentUser, "Software\\Quillmark",
                                              RegistryAccess::Full));
    copies = damaged_copies_of(m_dir / "registry/user.reg");
    ASSERT_EQ(copies.size(), 2u);
    std::set<std::string> kept;
    for (auto const& copy : copies)
        kept.insert(test::file_bytes(copy));
    EXPECT_EQ(kept, (std::set<std::string> { std::string(damaged_user_file), "garbage" }));
    EXPECT_EQ(user_file(), std::string(header) + "\n[HKEY_CURRENT_USER\\Software]\n\n"
                                                 "[HKEY_CURRENT_USER\\Software\\Quillmark]\n");
    recoveries = platform::take_registry_recoveries();
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].problem,
              "строка 1: нет заголовка «Windows Registry Editor Version 5.00»");
}

// Behind a symlink, the target is rewritten in place and the link stays. The copy is a regular
// file beside the link, under the link's name, and nothing is added to the target's folder.
TEST_F(RegistryStore, ADamagedFileBehindALinkStaysLinked)
{
    m_dir.write("elsewhere/real.reg", damaged_user_file);
    fs::create_directories(m_dir / "registry");
    fs::create_symlink(m_dir / "elsewhere/real.reg", m_dir / "registry/user.reg");
    auto key = platform::create_registry_key(RegistryRoot::CurrentUser, "Software\\Quillmark",
                                             RegistryAccess::Full);
    ASSERT_TRUE(key) << key.error();

    EXPECT_TRUE(fs::is_symlink(m_dir / "registry/user.reg"));
    auto written = m_dir.read("elsewhere/real.reg");
    EXPECT_NE(written.find("\"Language\"=\"ru\""), std::string::npos) << written;
    // The copy sits where the store keeps the file, under the name it knows it by.
    auto copies = damaged_copies_of(m_dir / "registry/user.reg");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_FALSE(fs::is_symlink(copies[0]));
    EXPECT_EQ(test::file_bytes(copies[0]), damaged_user_file);
    EXPECT_EQ(files_in(m_dir / "elsewhere"), (std::set<std::string> { "real.reg" }));
    EXPECT_EQ(platform::take_registry_recoveries().size(), 1u);
}

TEST_F(RegistryStore, ADamagedFileThatCannotBeSetAsideIsLeftAsItIs)
{
    struct Case {
        char const* what;
        std::string folder;
        std::string name;
        bool locked;
        std::string why;
    };
    std::vector<Case> cases = {
        // A copy's name would pass the system's limit.
        { "no room for the copy's name", "long", std::string(240, 'm') + ".reg", false,
          "File name too long (os error 36)" },
    };
    // A machine-wide file as a user sees it; root may write anywhere.
    if (::geteuid() != 0)
        cases.push_back({ "a folder the user may not write", "locked", "machine.reg", true,
                          "Permission denied (os error 13)" });
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto folder = m_dir / c.folder;
        auto file = folder / c.name;
        m_dir.write(c.folder + "/" + c.name, damaged_user_file);
        // Read and enter only: the damaged file can still be read, but no copy can be created
        // beside it.
        if (c.locked)
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        m_env.set("QUILLMARK_HKLM_FILE", file.string());
        auto key = platform::create_registry_key(RegistryRoot::LocalMachine, "Software",
                                                 RegistryAccess::Full);
        // Write access comes back before any ASSERT can leave the loop, so a failing case cannot
        // leave a locked folder behind.
        fs::permissions(folder, fs::perms::owner_all);
        ASSERT_FALSE(key);
        EXPECT_EQ(key.error(), "Файл реестра " + file.string() +
                                   " повреждён (строка 3: раздел не входит в "
                                   "HKEY_LOCAL_MACHINE), и исправить его не удалось: " +
                                   c.why);
        EXPECT_EQ(files_in(folder), (std::set<std::string> { c.name }));
        EXPECT_EQ(test::file_bytes(file), damaged_user_file);
        EXPECT_TRUE(platform::take_registry_recoveries().empty());
        // Reading it still works as for any damaged file.
        auto opened =
            platform::open_registry_key(RegistryRoot::LocalMachine, "", RegistryAccess::Read);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), missing);
    }
}

// A directory where the file should be: reading treats the root as missing, while a change fails
// with the system's is-a-directory text.
TEST_F(RegistryStore, TreatsAnUnreadableFileAsMissing)
{
    fs::create_directories(m_dir / "registry/user.reg");
    auto opened =
        platform::open_registry_key(RegistryRoot::CurrentUser, "Software", RegistryAccess::Read);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), missing);
    auto created =
        platform::create_registry_key(RegistryRoot::CurrentUser, "Software", RegistryAccess::Full);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), "Is a directory (os error 21)");
}

// Refused key paths: an empty component from a doubled backslash, a leading or trailing backslash,
// a newline, and a byte that is not valid UTF-8. Refused value names: newline, carriage return,
// NUL, and a lone UTF-8 lead byte. The empty value name stays allowed.
TEST_F(RegistryStore, RefusesBadNames)
{
    for (std::string_view path :
         { "Software\\\\Quillmark", "\\Software", "Software\\", "Soft\nware", "Bad\xFF" }) {
        SCOPED_TRACE(path);
        auto key =
            platform::create_registry_key(RegistryRoot::CurrentUser, path, RegistryAccess::Full);
        ASSERT_FALSE(key);
        EXPECT_EQ(key.error(), "Invalid argument (os error 22)");
    }
    auto key =
        platform::create_registry_key(RegistryRoot::CurrentUser, "Software", RegistryAccess::Full);
    ASSERT_TRUE(key) << key.error();
    // The explicit length 3 keeps the NUL inside the name.
    for (std::string_view name : { std::string_view("a\nb"), std::string_view("a\rb"),
                                   std::string_view("a\0b", 3), std::string_view("\xC3") }) {
        // PrintToString makes the control bytes visible in the trace.
        SCOPED_TRACE(testing::PrintToString(name));
        auto set = key->set_value(name, platform::registry_text_value("x"));
        ASSERT_FALSE(set);
        EXPECT_EQ(set.error(), "Invalid argument (os error 22)");
    }
}

// The key object does not keep its own copy of the key: after the file is reset to the header
// alone, reads and writes through it fail with the missing text, and set_value does not bring the
// key back.
TEST_F(RegistryStore, FailsToReadAKeyDeletedMeanwhile)
{
    auto key = platform::create_registry_key(RegistryRoot::CurrentUser, "Software\\Quillmark",
                                             RegistryAccess::Full);
    ASSERT_TRUE(key) << key.error();
    m_dir.write("registry/user.reg", std::string(header));
    auto read = key->query_value("Hotkey");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), missing);
    auto set = key->set_value("Hotkey", platform::registry_text_value("x"));
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), missing);
}

// Each text value under the user's Run key becomes a desktop entry in config/autostart named after
// the value, with the command copied into Exec exactly as given. A non-text value removes the
// entry, a text value brings it back, and deleting the value removes it.
TEST_F(RegistryStore, MirrorsRunValuesAsAutostartEntries)
{
    auto run = platform::create_registry_key(RegistryRoot::CurrentUser,
                                             "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                             RegistryAccess::Full);
    ASSERT_TRUE(run) << run.error();
    auto entry = m_dir / "config/autostart/Quillmark.desktop";

    ASSERT_TRUE(run->set_value(
        "Quillmark", platform::registry_text_value("\"/opt/quill mark/quillmark\" --tray")));
    EXPECT_EQ(m_dir.read("config/autostart/Quillmark.desktop"),
              "[Desktop Entry]\nType=Application\nName=Quillmark\nExec=\"/opt/quill "
              "mark/quillmark\" --tray\n");

    ASSERT_TRUE(run->set_value("Quillmark", platform::registry_dword_value(1)));
    EXPECT_FALSE(fs::exists(entry));

    ASSERT_TRUE(run->set_value("Quillmark",
                               platform::registry_text_value("\"/usr/bin/quillmark\" --tray")));
    EXPECT_TRUE(fs::exists(entry));
    ASSERT_TRUE(run->delete_value("Quillmark"));
    EXPECT_FALSE(fs::exists(entry));

    // A stale entry goes when the value is deleted, even if the store no longer had the value.
    m_dir.write("config/autostart/Quillmark.desktop", "[Desktop Entry]\n");
    EXPECT_FALSE(run->delete_value("Quillmark"));
    EXPECT_FALSE(fs::exists(entry));
}

// An autostart folder that cannot be changed (a read-only mount for root): a change of a Run
// value whose entry cannot follow fails with the system's text and leaves the file as it was, so
// that the store still says what the session starts; a missing value whose entry needs nothing
// is deleted as before.
TEST_F(RegistryStore, ARunValueWhoseEntryCannotFollowStaysAsItWas)
{
    m_env.set("XDG_CONFIG_DIRS", (m_dir / "xdg").string());
    auto run = platform::create_registry_key(RegistryRoot::CurrentUser,
                                             "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                             RegistryAccess::Full);
    ASSERT_TRUE(run) << run.error();
    ASSERT_TRUE(run->set_value("Quillmark",
                               platform::registry_text_value("\"/usr/bin/quillmark\" --tray")));
    // An entry left behind by a value that is gone.
    m_dir.write("config/autostart/Stale.desktop", "[Desktop Entry]\nExec=/usr/bin/stale\n");
    // Snapshots taken before the folder is locked; every case must leave the registry file, the
    // set of entries and the Quillmark entry exactly as they are here.
    auto const file = user_file();
    auto const entries = files_in(m_dir / "config/autostart");
    auto const entry = m_dir.read("config/autostart/Quillmark.desktop");

    // locked.refusal() supplies the error text each refused change must return.
    test::ReadOnlyFolder locked(m_dir / "config/autostart");
    ASSERT_TRUE(locked.made());
    struct Case {
        char const* what;
        std::function<Result<>()> change;
    };
    // Each case needs an entry to change: removed, rewritten, removed for a non-text value, newly
    // made, or, for Stale, a leftover entry removed. Every one must fail and leave both the
    // registry file and the entries as they were.
    Case const cases[] = {
        { "deleted", [&] { return run->delete_value("Quillmark"); } },
        { "deleted if present", [&] { return run->delete_value_if_present("Quillmark"); } },
        { "set to another program",
          [&] { return run->set_value("Quillmark", platform::registry_text_value("/opt/q")); } },
        { "set to a number",
          [&] { return run->set_value("Quillmark", platform::registry_dword_value(1)); } },
        { "a new one",
          [&] { return run->set_value("New", platform::registry_text_value("/usr/bin/new")); } },
        { "a missing one with its entry left",
          [&] { return run->delete_value_if_present("Stale"); } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto changed = c.change();
        ASSERT_FALSE(changed);
        EXPECT_EQ(changed.error(), locked.refusal());
        EXPECT_EQ(user_file(), file);
        EXPECT_EQ(files_in(m_dir / "config/autostart"), entries);
        EXPECT_EQ(m_dir.read("config/autostart/Quillmark.desktop"), entry);
    }
    // None has neither a value nor an entry, so delete_value_if_present succeeds without touching
    // the folder, while delete_value still fails with the missing text.
    EXPECT_TRUE(run->delete_value_if_present("None"));
    auto missing_value = run->delete_value("None");
    ASSERT_FALSE(missing_value);
    EXPECT_EQ(missing_value.error(), missing);
    EXPECT_EQ(user_file(), file);
}

// registry_content takes a snapshot of a root. Restoring the snapshot of a root that had no file
// removes the file again, and restoring a held snapshot puts back the file's exact text.
TEST_F(RegistryStore, PutsBackWhatARootHeld)
{
    // ASSERT inside the lambda returns from the lambda only, not from the test.
    auto set = [](std::string_view path, std::string_view name, std::string_view text) {
        auto key =
            platform::create_registry_key(RegistryRoot::CurrentUser, path, RegistryAccess::Full);
        ASSERT_TRUE(key) << key.error();
        ASSERT_TRUE(key->set_value(name, platform::registry_text_value(text)));
    };
    // A root without a file gets none back.
    auto nothing = platform::registry_content(RegistryRoot::CurrentUser);
    ASSERT_TRUE(nothing) << nothing.error();
    set("Software\\Quillmark", "Hotkey", "PageUp");
    ASSERT_TRUE(platform::restore_registry_content(RegistryRoot::CurrentUser, *nothing));
    EXPECT_FALSE(fs::exists(m_dir / "registry/user.reg"));

    set("Software\\Setup", "Language", "ru");
    auto const file = user_file();
    auto held = platform::registry_content(RegistryRoot::CurrentUser);
    ASSERT_TRUE(held) << held.error();
    set("Software\\Setup", "Language", "en");
    set("Software\\Quillmark", "Hotkey", "PageUp");
    ASSERT_TRUE(platform::restore_registry_content(RegistryRoot::CurrentUser, *held));
    EXPECT_EQ(user_file(), file);
}

// Only the user's Run key itself is mirrored: the machine's Run key and a subkey below the user's
// Run key create no autostart folder at all.
TEST_F(RegistryStore, MirrorsOnlyTheUsersRunKey)
{
    for (auto root : { RegistryRoot::LocalMachine, RegistryRoot::CurrentUser }) {
        auto path = root == RegistryRoot::CurrentUser
                        ? "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Sub"
                        : "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
        auto key = platform::create_registry_key(root, path, RegistryAccess::Full);
        ASSERT_TRUE(key) << key.error();
        ASSERT_TRUE(
            key->set_value("Quillmark", platform::registry_text_value("/usr/bin/quillmark")));
    }
    EXPECT_FALSE(fs::exists(m_dir / "config/autostart"));
}

// Without overrides, the user file is placed below HOME/.config, or below XDG_CONFIG_HOME when
// that is set, and the machine file has a fixed place under /var/lib. The variables naming a file
// take precedence over both. With neither HOME nor XDG_CONFIG_HOME nor an override there is no
// user path, and creating a key fails with the missing text.
TEST(RegistryLocation, FollowsTheEnvironment)
{
    // No fixture and no temp dir: the test only resolves paths, and the single create it attempts
    // is expected to fail.
    test::ScopedEnv env;
    env.set("QUILLMARK_HKCU_FILE", std::nullopt);
    env.set("QUILLMARK_HKLM_FILE", std::nullopt);
    env.set("HOME", "/home/u");
    env.set("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(platform::registry_file_path(RegistryRoot::CurrentUser),
              "/home/u/.config/quillmark/HKEY_CURRENT_USER.reg");
    EXPECT_EQ(platform::registry_file_path(RegistryRoot::LocalMachine),
              "/var/lib/quillmark/HKEY_LOCAL_MACHINE.reg");
    env.set("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(platform::registry_file_path(RegistryRoot::CurrentUser),
              "/cfg/quillmark/HKEY_CURRENT_USER.reg");
    env.set("QUILLMARK_HKCU_FILE", "/tmp/u.reg");
    env.set("QUILLMARK_HKLM_FILE", "/tmp/m.reg");
    EXPECT_EQ(platform::registry_file_path(RegistryRoot::CurrentUser), "/tmp/u.reg");
    EXPECT_EQ(platform::registry_file_path(RegistryRoot::LocalMachine), "/tmp/m.reg");
    env.set("QUILLMARK_HKCU_FILE", std::nullopt);
    env.set("XDG_CONFIG_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    EXPECT_EQ(platform::registry_file_path(RegistryRoot::CurrentUser), std::nullopt);
    auto key =
        platform::create_registry_key(RegistryRoot::CurrentUser, "Software", RegistryAccess::Full);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), "No such file or directory (os error 2)");
}
