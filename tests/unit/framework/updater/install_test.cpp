/*
 * Tests the update installer: the package command line for each install mode, starting a written
 * package with TMPDIR set to a temporary folder, and the errors and clean-up when the package
 * cannot run or cannot be written. The start test uses a shell script as the package, which writes
 * what it sees to the file that RECORD names, and the test reads that file back with
 * wait_for_file.
 */
#include "framework/updater/install.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace framework::updater;

namespace {

std::span<std::uint8_t const> bytes_of(std::string const& text)
{
    // A view of the string's bytes without a copy, valid only while text lives.
    return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
}

unsigned mode_of(std::filesystem::path const& path)
{
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    // The mask keeps the permission, set-id and sticky bits, so 0700 compares without the
    // file-type bits.
    return status.st_mode & 07777;
}

} // namespace

TEST(Install, PassesTheInstallerCommandLine)
{
    struct Case {
        InstallMode mode;
        std::vector<std::string> expected;
    };
    // Only the first flag depends on the mode, and basic UI has none; each start argument follows
    // /ARGS as its own item, with the space kept inside "two words".
    Case const cases[] = {
        { InstallMode::Quiet, { "/S", "/UPDATE", "/R", "/ARGS", "--tray", "two words" } },
        { InstallMode::Passive, { "/P", "/UPDATE", "/R", "/ARGS", "--tray", "two words" } },
        { InstallMode::BasicUi, { "/UPDATE", "/R", "/ARGS", "--tray", "two words" } },
    };
    for (auto const& c : cases) {
        Release release;
        release.install_mode = c.mode;
        release.start_arguments = { "--tray", "two words" };
        EXPECT_EQ(package_arguments(release), c.expected);
    }
}

TEST(Install, StartsThePackageFromAPrivateFileWithItsArguments)
{
    test::TempDir temporary;
    test::ScopedEnv env;
    env.set("TMPDIR", temporary.path().string());
    env.set("RECORD", (temporary / "record").string());
    // Records its own path, the modes of its file and folder, and its arguments, then exits.
    std::string const package =
        "#!/bin/sh\n"
        "{ printf '%s\\n' \"$0\" \"$(stat -c %a \"$0\")\" \"$(stat -c %a \"$(dirname \"$0\")\")\"; "
        "printf '%s\\n' \"$@\"; } > \"$RECORD.part\"\n"
        "mv \"$RECORD.part\" \"$RECORD\"\n";
    Release release;
    release.start_arguments = { "--tray", "a b" };
    auto installed = install_release(release, bytes_of(package));
    ASSERT_TRUE(installed.has_value()) << installed.error();

    // The script writes to RECORD.part and then renames it, so the record is complete once
    // wait_for_file sees it.
    auto record = test::wait_for_file(temporary / "record");
    std::vector<std::string> lines;
    // The record ends in a newline, so it splits into 9 lines: the path, the file mode, the folder
    // mode and six arguments, where a default Release gives the quiet /S flag.
    for (std::size_t start = 0; start < record.size();) {
        auto end = record.find('\n', start);
        lines.push_back(record.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 9u) << record;
    std::filesystem::path started(lines[0]);
    // The package sits in its own updater- folder directly under TMPDIR, and both that folder and
    // the file have mode 700.
    EXPECT_EQ(started.parent_path().parent_path(), temporary.path());
    EXPECT_TRUE(started.parent_path().filename().string().starts_with("updater-")) << started;
    EXPECT_EQ(lines[1], "700");
    EXPECT_EQ(lines[2], "700");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string> { "/S", "/UPDATE", "/R", "/ARGS", "--tray", "a b" }));
    EXPECT_EQ(mode_of(started), 0700u);
}

TEST(Install, RemovesThePackageWhenItCannotStart)
{
    test::TempDir temporary;
    test::ScopedEnv env;
    env.set("TMPDIR", temporary.path().string());
    // Text that is not a program fails at exec with errno 8, and the written file and its folder
    // are removed, leaving TMPDIR empty.
    auto installed = install_release(Release {}, bytes_of("not a program"));
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error(),
              "The update package could not be started: Exec format error (os error 8)");
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

TEST(Install, FailsWhenThePackageCannotBeWritten)
{
    test::TempDir temporary;
    test::ScopedEnv env;
    // TMPDIR names a folder that does not exist, so writing fails with errno 2 before anything is
    // started.
    env.set("TMPDIR", (temporary / "missing").string());
    auto installed = install_release(Release {}, bytes_of("#!/bin/sh\n"));
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error(),
              "The update package could not be written: No such file or directory (os error 2)");
}
