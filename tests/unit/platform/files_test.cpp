/*
 * Checks the file helpers on a POSIX system. Every failure comes back as the system's error text
 * followed by "(os error N)" with the errno. Reads either keep the bytes as they are or demand
 * UTF-8. write_file replaces a file whole, keeps its mode and any symbolic link in front of it,
 * and leaves no other file behind. write_new_file and the private folder helpers create only where
 * nothing stands, and removals accept what is already gone.
 */
#include "platform/files.h"

#include "tests/support/read_only_folder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

// umask can only be read by setting it, so it is set to 0 and the old mask is put back at once.
static mode_t current_umask()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST(Files, ReadsWholeFilesAndNamesTheFailure)
{
    test::TempDir dir;
    // Built with an explicit length so the NUL and the 0xFF byte stay in; both must come back
    // unchanged.
    std::string bytes("a\0b\xFF", 4);
    dir.write("data.bin", bytes);
    auto read = platform::read_file((dir / "data.bin").string());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, bytes);

    auto missing = platform::read_file((dir / "missing").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
    // Reading a folder fails with EISDIR instead of giving empty content.
    auto folder = platform::read_file(dir.path().string());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "Is a directory (os error 21)");
}

TEST(Files, TellsAMissingFileFromAnUnreadableOne)
{
    test::TempDir dir;
    // A missing file is a success with no content, unlike a read failure.
    auto missing = platform::read_file_if_present((dir / "missing").string());
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_FALSE(missing->has_value());
    auto folder = platform::read_file_if_present(dir.path().string());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "Is a directory (os error 21)");
    // A path below a missing folder counts as missing too.
    auto below_file = platform::read_file_if_present((dir / "missing" / "x").string());
    ASSERT_TRUE(below_file) << below_file.error();
    EXPECT_FALSE(below_file->has_value());
}

TEST(Files, ReadsTextOnlyWhenItIsUtf8)
{
    test::TempDir dir;
    struct Case {
        std::string_view bytes;
        bool is_text;
    };
    // A byte-order mark is kept in the returned text. A lone lead byte or a 0xFF byte makes the
    // file not text, reported with not_utf8_text().
    constexpr Case cases[] = {
        { "", true },
        { "{\"hotkey\": \"PageUp\"}", true },
        { "\xEF\xBB\xBF{}", true },
        { "\xD0\x9F", true },
        { "\xD0", false },
        { "a\xFF", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        dir.write("text", c.bytes);
        auto read = platform::read_text_file((dir / "text").string());
        ASSERT_EQ(read.has_value(), c.is_text);
        if (c.is_text)
            EXPECT_EQ(*read, c.bytes);
        else
            EXPECT_EQ(read.error(), platform::not_utf8_text());
    }
}

TEST(Files, ReplacesFilesWholeAndLeavesNoTemporaryFile)
{
    test::TempDir dir;
    auto path = (dir / "settings.json").string();
    ASSERT_TRUE(platform::write_file(path, "first, longer content"));
    EXPECT_EQ(dir.read("settings.json"), "first, longer content");
    ::chmod(path.c_str(), 0640);
    // The shorter second content leaves nothing of the first behind.
    ASSERT_TRUE(platform::write_file(path, "second"));
    EXPECT_EQ(dir.read("settings.json"), "second");
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The 0640 set between the writes survives the replacement.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    auto entries = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
    // Only the file itself is left, so no temporary file remains.
    EXPECT_EQ(entries, 1);
}

TEST(Files, WritesThroughASymbolicLinkAndKeepsTheLink)
{
    test::TempDir dir;
    fs::create_directories(dir / "dotfiles");
    dir.write("dotfiles/settings.json", "old");
    fs::create_symlink("dotfiles/settings.json", dir / "settings.json");
    // Writing through the link changes its target and leaves the link in place. The folder then
    // holds just the link and dotfiles.
    ASSERT_TRUE(platform::write_file((dir / "settings.json").string(), "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "settings.json"));
    EXPECT_EQ(dir.read("dotfiles/settings.json"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

    fs::create_symlink("nowhere", dir / "dangling");
    // A link to nothing is replaced by a plain file holding the content.
    ASSERT_TRUE(platform::write_file((dir / "dangling").string(), "content"));
    EXPECT_FALSE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(dir.read("dangling"), "content");
}

TEST(Files, WritesAFileWhoseNameHasTheLongestLengthAllowed)
{
    test::TempDir dir;
    // 255 bytes is the usual longest file name. Each name is written and then replaced, and only
    // the two files remain.
    for (std::size_t length : { 200, 255 }) {
        SCOPED_TRACE(length);
        std::string name(length - 4, 'n');
        name += ".png";
        auto path = (dir / name).string();
        auto written = platform::write_file(path, "content");
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(dir.read(name), "content");
        ASSERT_TRUE(platform::write_file(path, "replaced"));
        EXPECT_EQ(dir.read(name), "replaced");
    }
    auto entries = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
    EXPECT_EQ(entries, 2);
}

TEST(Files, WriteFailsWhenTheFolderIsMissing)
{
    test::TempDir dir;
    // The missing parent folder is not created.
    auto written = platform::write_file((dir / "missing" / "file").string(), "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "No such file or directory (os error 2)");
}

TEST(Files, RemovesFilesAndAcceptsMissingOnes)
{
    test::TempDir dir;
    dir.write("a", "x");
    EXPECT_TRUE(platform::remove_file((dir / "a").string()));
    EXPECT_FALSE(fs::exists(dir / "a"));
    // A second removal of the same file still succeeds.
    EXPECT_TRUE(platform::remove_file((dir / "a").string()));
    auto folder = platform::remove_file(dir.path().string());
    ASSERT_FALSE(folder);
    // A folder is not removed and gives EISDIR.
    EXPECT_EQ(folder.error(), "Is a directory (os error 21)");

    // Where nothing can be removed (a read-only mount for root), a file that is not there is
    // still success, and one that is there is not.
    dir.write("locked/b", "x");
    test::ReadOnlyFolder locked(dir / "locked");
    ASSERT_TRUE(locked.made());
    EXPECT_TRUE(platform::remove_file((dir / "locked/a").string()));
    auto refused = platform::remove_file((dir / "locked/b").string());
    ASSERT_FALSE(refused);
    // The error is whatever the read-only folder refuses with, as locked.refusal() gives it.
    EXPECT_EQ(refused.error(), locked.refusal());
}

TEST(Files, CreatesFoldersWithAllParents)
{
    test::TempDir dir;
    dir.write("file", "x");
    struct Case {
        std::string relative;
        std::optional<std::string> error;
    };
    // Existing folders, a trailing slash and a doubled slash are all accepted. A file in the way
    // gives EEXIST, and a path below a file gives ENOTDIR.
    Case const cases[] = {
        { "a/b/c", std::nullopt },
        { "a/b/c", std::nullopt }, // exists already
        { "a/b/c/", std::nullopt },
        { "d//e", std::nullopt },
        { "file", "File exists (os error 17)" },
        { "file/below", "Not a directory (os error 20)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.relative);
        auto created = platform::create_folder_all((dir.path() / c.relative).string());
        if (c.error) {
            ASSERT_FALSE(created);
            EXPECT_EQ(created.error(), *c.error);
        } else {
            ASSERT_TRUE(created) << created.error();
            EXPECT_TRUE(fs::is_directory(dir.path() / c.relative));
        }
    }
    // An empty path counts as success.
    EXPECT_TRUE(platform::create_folder_all(""));
}

TEST(Files, KnowsTheRunningProgram)
{
    auto path = platform::own_program_path();
    ASSERT_TRUE(path) << path.error();
    // The path is absolute and equals the resolved /proc/self/exe.
    EXPECT_EQ(fs::path(*path), fs::canonical("/proc/self/exe"));
    EXPECT_TRUE(path->starts_with('/'));
}

TEST(Files, WritesNewFilesOnlyWhereNothingStands)
{
    test::TempDir dir;
    auto path = (dir / "package").string();
    auto written = platform::write_new_file(path, "#!/bin/sh\n", 0700);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(dir.read("package"), "#!/bin/sh\n");
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mode asked for is narrowed by the umask.
    EXPECT_EQ(status.st_mode & 0777, 0700u & ~current_umask());

    std::filesystem::create_symlink(dir / "elsewhere", dir / "link");
    // An existing file and a symbolic link both give EEXIST. The link's missing target is never
    // created, so the link is not followed.
    for (auto const* name : { "package", "link" }) {
        SCOPED_TRACE(name);
        auto again = platform::write_new_file((dir / name).string(), "other", 0700);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error(), "File exists (os error 17)");
    }
    // The refused write left the first content untouched.
    EXPECT_EQ(dir.read("package"), "#!/bin/sh\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

TEST(Files, CreatesPrivateFoldersOnlyWhereNothingStands)
{
    test::TempDir dir;
    auto path = (dir / "private").string();
    auto created = platform::create_private_folder(path);
    ASSERT_TRUE(created) << created.error();
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mode is exactly 0700, and a second creation gives EEXIST.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    auto again = platform::create_private_folder(path);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "File exists (os error 17)");

    // remove_empty_folder takes the folder away again.
    auto removed = platform::remove_empty_folder(path);
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Files, CreatesFreshPrivateFoldersInTheTemporaryFolder)
{
    test::TempDir dir;
    test::ScopedEnv env;
    env.set("TMPDIR", dir.path().string());
    // Two calls with one prefix give two different folders directly in TMPDIR, each named with the
    // prefix and open to its owner alone.
    auto first = platform::create_private_temporary_folder("probe-");
    auto second = platform::create_private_temporary_folder("probe-");
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    EXPECT_NE(*first, *second);
    for (auto const& path : { *first, *second }) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fs::path(path).parent_path(), dir.path());
        EXPECT_TRUE(fs::path(path).filename().string().starts_with("probe-"));
        struct stat status;
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }

    // With TMPDIR naming a missing folder, the call fails with ENOENT instead of falling back to
    // another folder.
    env.set("TMPDIR", (dir / "missing").string());
    auto missing = platform::create_private_temporary_folder("probe-");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}
