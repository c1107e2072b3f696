/*
 * Checks validate_choices against a table of paths and hotkeys, and checks the order of its
 * checks. The path test builds a temporary folder holding links: one to the process's working
 * folder, one to a real folder and one to itself. It then feeds every case as the install folder
 * and as the shots folder, comparing the error text. The hotkey test keeps both folders valid so
 * only the key decides, and the last test gives a bad folder and a bad key together to show which
 * message wins.
 */
#include "setup/validation.h"

#include "tests/support/scoped_current_folder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using quillmark_setup::Choices;
using quillmark_setup::validate_choices;

TEST(Validation, AcceptsFullPathsToAFolderOfItsOwnOutsideTheSystemPlacesWithoutControlCharacters)
{
    test::TempDir dir;
    // The canonical form keeps links above the temporary folder out of base, so each case tests
    // only the link at its own end.
    auto const base = std::filesystem::canonical(dir.path()).string();
    std::filesystem::create_directories(dir / "start");
    // "/proc/self/cwd" is this folder for the setup program started here.
    test::ScopedCurrentFolder started_here(dir / "start");
    // The target names the working folder of whatever process resolves it, so base + "/to-cwd"
    // must be refused even though it now leads to the ordinary start folder.
    std::filesystem::create_directory_symlink("/proc/self/cwd", dir / "to-cwd");
    // An absolute link to an ordinary folder; the last two cases show such a link is accepted.
    std::filesystem::create_directory_symlink(base + "/start", dir / "to-start");
    // A link that names itself by relative path, so resolving it never ends.
    std::filesystem::create_directory_symlink("loop", dir / "loop");
    struct Case {
        std::string path;
        bool accepted;
    };
    Case const cases[] = {
        { "/opt/Quillmark", true },
        { "/opt/Quillmark/", true },
        { "/a", true },
        { "/home/me/My Shots", true },
        { "/opt/./Quillmark", true },
        { "/./opt", true },
        { "/home/me/\xff\xfe", true }, // Bytes are the file system's business.
        { "/opt/Новая папка/截图 📷", true },
        { "/process/Quillmark", true },
        { "/", false },
        { "//", false },
        { "///", false },
        { "/.", false },
        { "/./", false },
        { "/.//.", false },
        { "/..", false },
        { "/home/me/../other", false },
        { "/opt/Quillmark/..", false },
        { "", false },
        { "opt/Quillmark", false },
        { "./Quillmark", false },
        { "~/Quillmark", false },
        { "/opt/\"Quillmark\"", false },
        { "/opt/Quill\nmark", false },
        { "/opt/Quill\rmark", false },
        { "C:\\Program Files\\Quillmark", false },
        // The system's calls would see "/" and "/opt/Quill".
        { std::string("/\0opt", 5), false },
        { std::string("/opt/Quill\0mark", 15), false },
        { "/opt/Quill\tmark", false },
        { "/opt/Quill\x01mark", false },
        { "/opt/Quill\x1bmark", false },
        { "/opt/Quill\x7fmark", false },
        { "/opt/Quill\u0085mark", false },
        // The root through a link.
        { "/proc/self/root", false },
        { "/proc/self/root/.", false },
        // The folder of whichever program follows the path, and the kernel's other places.
        { "/proc/self/cwd", false },
        { "/proc/thread-self/cwd", false },
        { "/proc/self/root/opt/Quillmark", false },
        { "/dev/fd/0", false },
        { "/dev/shm/Shots", false },
        { "/sys/Quillmark", false },
        { base + "/to-cwd", false },
        { base + "/to-cwd/Shots", false },
        // A link that cannot be followed might lead anywhere.
        { base + "/loop", false },
        { base + "/to-start", true },
        { base + "/to-start/Shots", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        // Each path is tried in both folder fields in turn, with the other field and the hotkey
        // valid, so one folder rule must hold for both.
        Choices install { c.path, "PrintScreen", "/home/me/Shots", false, false };
        Choices folder { "/opt/Quillmark", "PrintScreen", c.path, false, false };
        for (auto const& choices : { install, folder }) {
            auto checked = validate_choices(choices);
            // Success maps to an empty string so that a failing case prints the actual message
            // beside the expected one.
            EXPECT_EQ(checked ? "" : checked.error(), c.accepted ? "" : "Укажите полный путь к отдельной папке.");
        }
    }
}

TEST(Validation, AcceptsWhatTheHotkeyParserAccepts)
{
    struct Case {
        std::string_view hotkey;
        bool accepted;
    };
    Case const cases[] = {
        { "PrintScreen", true },
        { "Control+Shift+KeyS", true },
        { "Control+Alt+Shift+Super+F5", true },
        { "PageUp", true },
        { "", false },
        { "Control+Shift", false },
        { "Control++KeyS", false },
        { "KeyS+Control", false },
        { "Unidentified", false },
        { "Nonsense", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.hotkey);
        // Both folders are valid here, so the result depends only on the hotkey text.
        auto checked = validate_choices({ "/opt/Q", std::string(c.hotkey), "/s/x", false, false });
        EXPECT_EQ(checked ? "" : checked.error(), c.accepted ? "" : "Эта клавиша не поддерживается.");
    }
}

TEST(Validation, ChecksTheFoldersBeforeTheHotkey)
{
    // Both the install folder and the hotkey are invalid; getting the folder message shows the
    // folders are checked first.
    auto checked = validate_choices({ "/", "", "/s", false, false });
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), "Укажите полный путь к отдельной папке.");
}
