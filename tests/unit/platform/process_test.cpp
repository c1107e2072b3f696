/*
 * Checks platform::start_program and platform::run_program_and_wait. Names are looked up in PATH,
 * arguments reach the program unchanged, and start_program leaves no child of this process behind.
 * A name that is not found fails with "program not found", while a path fails with the system
 * error. run_program_and_wait turns each ending into a ProgramOutcome: the exit code, 128 plus the
 * signal for a killed program, or the errno of a program that did not start.
 */
#include "platform/process.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Writes the script, then sets its mode. 0644 gives a file that exists but cannot be executed.
void write_program(test::TempDir const& dir, std::string_view name, std::string_view script,
                   mode_t mode)
{
    dir.write(name, script);
    ::chmod((dir / name).c_str(), mode);
}

} // namespace

TEST(Process, StartsAProgramFromPathWithItsArguments)
{
    test::TempDir dir;
    // The script writes its arguments one per line, then renames the report into place so the
    // test never reads half of it.
    write_program(dir, "reporter",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\" && mv "
                  "\"$0.tmp\" \"$0.out\"\n",
                  0755);
    test::ScopedEnv env;
    // /nonexistent comes first, so the search must skip a missing folder before it reaches dir.
    env.set("PATH", "/nonexistent:" + dir.path().string() + ":/usr/bin:/bin");
    // A space, an empty string, a flag-like word and a non-ASCII letter must each arrive as one
    // argument, unchanged.
    std::vector<std::string> arguments = { "/home/user/My Shots", "", "--flag", "ü" };
    auto started = platform::start_program("reporter", arguments);
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(test::wait_for_file(dir / "reporter.out"), "/home/user/My Shots\n\n--flag\nü\n");
}

TEST(Process, LeavesNoChildToReap)
{
    auto started = platform::start_program("true", {});
    ASSERT_TRUE(started) << started.error();
    // The intermediate process is reaped and the program belongs to init: this process has no
    // child at all, so nothing can linger as a zombie.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Process, ReportsAProgramThatIsNotFound)
{
    test::TempDir dir;
    write_program(dir, "not-executable", "#!/bin/sh\n", 0644);
    test::ScopedEnv env;
    env.set("PATH", dir.path().string());
    // A missing name and a file in PATH without execute permission both give the same text. A
    // direct path reports the system error instead.
    for (std::string name : { "quillmark-no-such-program", "not-executable" }) {
        SCOPED_TRACE(name);
        auto started = platform::start_program(name, {});
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(), "program not found");
    }
}

TEST(Process, ReportsAProgramThatCannotStart)
{
    test::TempDir dir;
    write_program(dir, "not-executable", "#!/bin/sh\n", 0644);
    struct Case {
        std::string path;
        std::string error;
    };
    // A path skips the search, so the error is the system one: EACCES for the file without execute
    // permission, ENOENT for the missing file.
    Case const cases[] = {
        { (dir / "not-executable").string(), "Permission denied (os error 13)" },
        { (dir / "missing").string(), "No such file or directory (os error 2)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto started = platform::start_program(c.path, {});
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(), c.error);
    }
}

TEST(Process, RunsAProgramToItsEndAndGivesItsExitCode)
{
    test::TempDir dir;
    // Exits with 9 unless the first two arguments arrive as 'a b' and an empty string; otherwise
    // it exits with the third argument as its code.
    write_program(dir, "ends", "#!/bin/sh\n[ \"$1\" = 'a b' ] && [ \"$2\" = '' ] || exit 9\nexit \"$3\"\n",
                  0755);
    write_program(dir, "killed", "#!/bin/sh\nkill -KILL $$\n", 0755);
    write_program(dir, "not-executable", "#!/bin/sh\n", 0644);
    test::ScopedEnv env;
    env.set("PATH", dir.path().string());
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        platform::ProgramOutcome outcome;
    };
    // A killed program is reported as an exit whose code is 128 plus the signal number; for
    // SIGKILL, 9, that is 137. Not starting is reported by errno, whether the program was given by
    // name or by path.
    Case const cases[] = {
        { "ends", { "a b", "", "0" }, platform::ProgramExited { 0 } },
        { "ends", { "a b", "", "5" }, platform::ProgramExited { 5 } },
        { (dir / "ends").string(), { "a b", "", "255" }, platform::ProgramExited { 255 } },
        { "killed", {}, platform::ProgramExited { 128 + SIGKILL } },
        { "quillmark-no-such-program", {}, platform::ProgramNotStarted { ENOENT } },
        { (dir / "missing").string(), {}, platform::ProgramNotStarted { ENOENT } },
        { (dir / "not-executable").string(), {}, platform::ProgramNotStarted { EACCES } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name + " " + (c.arguments.empty() ? "" : c.arguments.back()));
        auto outcome = platform::run_program_and_wait(c.name, c.arguments);
        // Compares the alternative of the variant first, then the field it holds.
        ASSERT_EQ(outcome.index(), c.outcome.index());
        if (auto const* exited = std::get_if<platform::ProgramExited>(&outcome))
            EXPECT_EQ(exited->code, std::get<platform::ProgramExited>(c.outcome).code);
        else
            EXPECT_EQ(std::get<platform::ProgramNotStarted>(outcome).error,
                      std::get<platform::ProgramNotStarted>(c.outcome).error);
    }
    // Every run was waited for, so no child of this process is left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}
