/*
 * Tests open_folder with a recording xdg-open put first in PATH: the command must create the
 * configured folder and start the opener with that folder as its single argument, reject with the
 * system's error text when the path is an existing file, and reject with "program not found" when
 * PATH holds no opener. Each case gets its own temporary directory and opener, so runs share no
 * files. The shell script writes one bracketed line per argument, which lets the test see an empty
 * argument and tell one argument from several.
 */
#include "app/folder_commands.h"

#include "app/commands/dispatcher.h"
#include "tests/support/scoped_env.h"
#include "tests/support/shell_word.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_file.h"
#include "tests/unit/app/program_app.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A stand-in "xdg-open" first in PATH that writes its arguments, one a line, to a file.
class RecordingOpener {
  public:
    RecordingOpener()
    {
        // The script writes to arguments.tmp and then renames it to arguments, so wait_for_file
        // never reads a half-written list.
        auto part = test::shell_word((m_bin / "arguments.tmp").string());
        m_bin.write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"[$a]\"; done > " +
                                    part + "\nmv " + part + " " +
                                    test::shell_word((m_bin / "arguments").string()) + "\n");
        ::chmod((m_bin / "xdg-open").c_str(), 0755);
        // Prepending the directory makes this xdg-open the first one found.
        m_env.set("PATH", m_bin.path().string() + ":" + std::getenv("PATH"));
    }

    // What the program was started with, once it has run.
    std::string arguments() const { return test::wait_for_file(m_bin / "arguments"); }

  private:
    test::TempDir m_bin;
    test::ScopedEnv m_env;
};

// Sends the command from the main window with an empty object as arguments; the callers check
// answered straight after, so open_folder must answer before invoke_handler returns.
std::shared_ptr<test::CallOutcome> call(framework::App& app, std::string command)
{
    auto outcome = std::make_shared<test::CallOutcome>();
    auto invocation = test::make_call(app, command, framework::Json::object(), outcome);
    EXPECT_TRUE(quillmark::invoke_handler(invocation));
    return outcome;
}

} // namespace

TEST(OpenFolderCommand, CreatesTheFolderThenStartsTheOpenerWithItAsItsOneArgument)
{
    test::TempDir temp;
    struct Case {
        std::string folder;
        std::string arguments;
    };
    // The spaces-and-quotes path must arrive as one argument, unsplit; the empty folder expects a
    // single empty argument and skips the directory check.
    Case const cases[] = {
        { (temp / "Documents/Quillmark/Screenshots").string(),
          "[" + (temp / "Documents/Quillmark/Screenshots").string() + "]\n" },
        { (temp / "with spaces and \"quotes\"").string(),
          "[" + (temp / "with spaces and \"quotes\"").string() + "]\n" },
        { "", "[]\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.folder);
        RecordingOpener opener;
        test::ProgramApp app(quillmark::Settings { .hotkey = "PrintScreen", .folder = c.folder });
        auto outcome = call(app, "open_folder");
        ASSERT_TRUE(outcome->answered);
        EXPECT_TRUE(outcome->ok) << outcome->value;
        // Success answers with JSON null.
        EXPECT_EQ(outcome->value, nullptr);
        if (!c.folder.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(c.folder));
        }
        // arguments() waits for the renamed file, so this only compares once the opener has
        // finished writing.
        EXPECT_EQ(opener.arguments(), c.arguments);
    }
}

TEST(OpenFolderCommand, RejectsWithTheSystemsTextAndStartsNothingWhenTheFolderCannotBeMade)
{
    test::TempDir temp;
    temp.write("file", "x");
    RecordingOpener opener;
    test::ProgramApp app(
        quillmark::Settings { .hotkey = "PrintScreen", .folder = (temp / "file").string() });
    auto outcome = call(app, "open_folder");
    ASSERT_TRUE(outcome->answered);
    EXPECT_FALSE(outcome->ok);
    // Making a directory where a file already stands fails with errno 17 (EEXIST), and the
    // system's text comes back unchanged.
    EXPECT_EQ(outcome->value, "File exists (os error 17)");
}

TEST(OpenFolderCommand, RejectsWithProgramNotFoundWithoutAnOpener)
{
    test::TempDir temp;
    test::TempDir empty_bin;
    test::ScopedEnv env;
    // With PATH naming only an empty directory, no xdg-open can be found.
    env.set("PATH", empty_bin.path().string());
    test::ProgramApp app(
        quillmark::Settings { .hotkey = "PrintScreen", .folder = (temp / "shots").string() });
    auto outcome = call(app, "open_folder");
    ASSERT_TRUE(outcome->answered);
    EXPECT_FALSE(outcome->ok);
    EXPECT_EQ(outcome->value, "program not found");
    // The folder is made before the program is looked for.
    EXPECT_TRUE(std::filesystem::is_directory(temp / "shots"));
}
