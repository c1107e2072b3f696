/*
 * Checks running a program with administrator rights through pkexec. run_through_pkexec checks the
 * program, then runs pkexec with it and its arguments. It reads the exit status as an
 * ElevatedOutcome: the program's own exit, a refusal, or a start failure with its errno.
 * run_as_administrator skips pkexec when the effective user is root. The scripts it runs are
 * placed first on PATH.
 */
#include "platform/elevation.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the script and marks it 0755 so that PATH lookup and exec accept it.
void write_program(test::TempDir const& dir, std::string_view name, std::string_view script)
{
    dir.write(name, script);
    ::chmod((dir / name).c_str(), 0755);
}

// What the outcome says, as one comparable text.
std::string described(platform::ElevatedOutcome const& outcome)
{
    if (auto const* exited = std::get_if<platform::ProgramExited>(&outcome))
        return "exited " + std::to_string(exited->code);
    if (auto const* not_started = std::get_if<platform::ProgramNotStarted>(&outcome))
        return "not started " + std::to_string(not_started->error);
    // Neither exited nor not started leaves the remaining alternative, a refusal.
    return "refused";
}

} // namespace

// A stand-in pkexec: it records that it was asked, then answers as a real one would for the
// case that FAKE_PKEXEC names ("run" runs the program).
TEST(Elevation, ReadsPkexecResultsAsTheUsersAnswer)
{
    test::TempDir dir;
    write_program(dir, "pkexec",
                  "#!/bin/sh\necho asked >> \"$FAKE_PKEXEC_LOG\"\n"
                  "case \"$FAKE_PKEXEC\" in run) exec \"$@\";; *) exit \"$FAKE_PKEXEC\";; esac\n");
    // Exits 4 only when both arguments arrive exactly, space included, so "exited 4" shows they
    // were passed unsplit.
    write_program(dir, "package", "#!/bin/sh\n[ \"$1\" = '/S' ] && [ \"$2\" = '/D=/opt/My Apps' ] && exit 4\nexit 9\n");
    dir.write("not-executable", "");
    test::ScopedEnv env;
    env.set("PATH", dir.path().string() + ":/usr/bin:/bin");
    env.set("FAKE_PKEXEC_LOG", (dir / "log").string());
    struct Case {
        std::string pkexec;
        std::string program;
        std::string outcome;
        bool asked;
    };
    // pkexec statuses 126 and 127 are read as refusals. For a missing, non-executable or empty
    // program, pkexec is never asked, so the program is checked first.
    Case const cases[] = {
        { "run", "package", "exited 4", true },
        { "126", "package", "refused", true }, // The prompt was dismissed.
        { "127", "package", "refused", true }, // Not authorized.
        { "run", "missing", "not started " + std::to_string(ENOENT), false },
        { "run", "not-executable", "not started " + std::to_string(EACCES), false },
        { "run", "", "not started " + std::to_string(EACCES), false }, // The folder itself.
    };
    std::vector<std::string> const arguments { "/S", "/D=/opt/My Apps" };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.pkexec + " " + c.program);
        // Each case starts without the log, so its presence shows whether this call reached
        // pkexec.
        std::filesystem::remove(dir / "log");
        env.set("FAKE_PKEXEC", c.pkexec);
        auto outcome = platform::run_through_pkexec((dir / c.program).string(), arguments);
        EXPECT_EQ(described(outcome), c.outcome);
        EXPECT_EQ(std::filesystem::exists(dir / "log"), c.asked);
    }
}

TEST(Elevation, ReportsAMissingPkexecAsNotStarted)
{
    test::TempDir dir;
    write_program(dir, "package", "#!/bin/sh\nexit 0\n");
    test::ScopedEnv env;
    // PATH holds no pkexec, and the failure to start it is reported with ENOENT.
    env.set("PATH", dir.path().string());
    EXPECT_EQ(described(platform::run_through_pkexec((dir / "package").string(), {})),
              "not started " + std::to_string(ENOENT));
}

TEST(Elevation, RunsTheProgramDirectlyForRootAndThroughPkexecOtherwise)
{
    test::TempDir dir;
    write_program(dir, "pkexec", "#!/bin/sh\nexit 126\n");
    write_program(dir, "package", "#!/bin/sh\nexit 3\n");
    test::ScopedEnv env;
    env.set("PATH", dir.path().string());
    // As root the script runs directly and exits 3; otherwise pkexec answers 126, a refusal.
    std::string const expected = ::geteuid() == 0 ? "exited 3" : "refused";
    EXPECT_EQ(described(platform::run_as_administrator((dir / "package").string(), {})), expected);
}
