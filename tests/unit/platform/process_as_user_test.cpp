/*
 * Checks platform::run_program_as and platform::start_program_as. A program run this way gets
 * exactly the environment and working folder set in its ProgramIdentity. Its exit code, standard
 * output and standard error come back separately. A program that cannot start gives the same error
 * from both calls. When the test runs as root, the program takes the user and group ids it is
 * given.
 */
#include "platform/process_as_user.h"

#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes /bin/sh arguments that run the script as one argument after -c. Any argument appended
// later becomes the script's $0, then $1 and so on.
std::vector<std::string> shell(std::string script)
{
    return { "-c", std::move(script) };
}

} // namespace

TEST(ProcessAsUser, RunsWithTheGivenEnvironmentAndFolderAndCollectsBothOutputs)
{
    test::TempDir dir;
    platform::ProgramIdentity identity;
    // HOME is not in the list, so ${HOME-none} prints none, which shows the program does not
    // inherit this process's environment. The space in X checks that the value arrives as one
    // string.
    identity.environment = std::vector<std::string> { "X=a b", "PATH=/usr/bin:/bin" };
    identity.folder = dir.path().string();
    auto finished = platform::run_program_as(
        identity, "/bin/sh",
        shell("echo \"$X\"; pwd; echo \"${HOME-none}\"; echo err >&2; exit 3"));
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_EQ(finished->exit_code, 3);
    // Both streams are kept apart: err reaches only errors. exit 3 comes back as exit_code, not as
    // a failure of the call.
    EXPECT_EQ(finished->output, "a b\n" + dir.path().string() + "\nnone\n");
    EXPECT_EQ(finished->errors, "err\n");
}

TEST(ProcessAsUser, ReportsAProgramThatCannotStart)
{
    // One path that does not exist and one plain file that is not a program. Both calls must
    // refuse each of them with the same message.
    for (auto const* path : { "/nonexistent/program", "/etc/hostname" }) {
        SCOPED_TRACE(path);
        auto finished = platform::run_program_as({}, path, {});
        ASSERT_FALSE(finished);
        auto started = platform::start_program_as({}, path, {});
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(), finished.error());
    }
    // The message is the system error text followed by its number in this exact form.
    EXPECT_EQ(platform::run_program_as({}, "/nonexistent/program", {}).error(),
              "No such file or directory (os error 2)");
}

TEST(ProcessAsUser, TakesTheGivenUserIds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching user ids needs root";
    // The user must reach the folder, and TMPDIR may be private to this one.
    test::TempDir dir(test::TempBase::OtherUsers);
    ::chmod(dir.path().c_str(), 0777);
    platform::ProgramIdentity identity;
    // 65534 is used as the user, the group and the only supplementary group. The three id commands
    // print one line each, so the output is that number three times.
    identity.ids = platform::UserIds { .uid = 65534, .gid = 65534, .groups = { 65534 } };
    auto finished = platform::run_program_as(identity, "/bin/sh", shell("id -u; id -g; id -G"));
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_EQ(finished->output, "65534\n65534\n65534\n");

    // A started program too: the file it makes belongs to the user.
    // The path comes as the script's "$0", never as shell text.
    auto arguments = shell("touch \"$0.tmp\" && mv \"$0.tmp\" \"$0\"");
    arguments.push_back((dir / "made").string());
    auto started = platform::start_program_as(identity, "/bin/sh", arguments);
    ASSERT_TRUE(started) << started.error();
    // start_program_as does not wait, so the test polls for the file. touch then mv makes the file
    // appear only once it is complete.
    test::wait_for_file(dir / "made");
    struct stat status;
    ASSERT_EQ(::stat((dir / "made").c_str(), &status), 0);
    // The owner shows that the started program also ran as the given uid.
    EXPECT_EQ(status.st_uid, 65534u);
}
