#include "tests/e2e/support/input.h"
#include "tests/e2e/support/program_test.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/screenshots.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using namespace e2e;

constexpr std::string_view setup_window_title = "Установка Quillmark";
constexpr std::string_view message_title = "Quillmark Setup";

// The setup program on a machine where WebKitGTK cannot be loaded: in a mount namespace of this
// test's own, its library file is covered by an empty file. Mounting needs root (CI has it).
class SetupWithoutRuntime : public ProgramTest {
  protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "hiding the WebKitGTK library in a mount namespace needs root";
        m_library = std::filesystem::canonical("/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0");
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
        ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        ASSERT_EQ(::mount("/dev/null", m_library.c_str(), nullptr, MS_BIND, nullptr), 0);
        m_hidden = true;
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        // Cases that run in one process share the namespace: the next one starts unhidden. The
        // stand-in bootstrapper may have removed the mount already.
        if (m_hidden)
            (void)::umount(m_library.c_str());
        if (!m_helper.empty())
            (void)::umount(m_helper.c_str());
    }

    // Covers the engine's web-process helper too, which no stand-in bootstrapper brings back.
    void hide_web_process_helper()
    {
        m_helper =
            std::filesystem::canonical(m_library.parent_path() / "webkit2gtk-4.1/WebKitWebProcess");
        ASSERT_EQ(::mount("/dev/null", m_helper.c_str(), nullptr, MS_BIND, nullptr), 0);
    }

    Program& start_setup(std::string_view bootstrapper_exit, bool unhide)
    {
        return start({ .program = QUILLMARK_SETUP_WITH_STANDIN_BOOTSTRAPPER,
                       .environment = {
                           { "TMPDIR", m_temporary.path().string() },
                           { "STANDIN_BOOTSTRAPPER_LOG", (m_log.path() / "bootstrapper").string() },
                           { "STANDIN_BOOTSTRAPPER_EXIT", std::string(bootstrapper_exit) },
                           { "STANDIN_BOOTSTRAPPER_UNHIDE",
                             unhide ? std::optional(m_library.string()) : std::nullopt },
                       } });
    }

    // Exit code 101 and one line on standard error: the failure, then the reason.
    void expect_setup_failure(Program& program, std::string_view reason_start)
    {
        EXPECT_EQ(program.wait_for_exit(), 101);
        EXPECT_EQ(bootstrapper_arguments(), "/silent\n/install\n");
        EXPECT_TRUE(temporary_folder_is_empty());
        auto error = program.standard_error();
        EXPECT_TRUE(error.starts_with("Quillmark Setup failed: " + std::string(reason_start)))
            << error;
        EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
    }

    std::string bootstrapper_arguments() const { return test::file_bytes(m_log.path() / "bootstrapper"); }
    bool temporary_folder_is_empty() const { return std::filesystem::is_empty(m_temporary.path()); }

    std::filesystem::path m_library;
    bool m_hidden = false;
    std::filesystem::path m_helper;
    test::TempDir m_temporary;
    test::TempDir m_log;
};

} // namespace

TEST_F(SetupWithoutRuntime, TellsThatTheRuntimeCouldNotBeInstalledAndEndsWithExitCodeZero)
{
    auto& program = start_setup("1", false);
    auto message = windows().wait_for_window(message_title, WindowState::Viewable);
    ASSERT_TRUE(message);
    save_window_screenshot(message->id, "runtime-message");
    EXPECT_EQ(bootstrapper_arguments(), "/silent\n/install\n");
    EXPECT_TRUE(temporary_folder_is_empty()); // The bootstrapper file is gone before the message.
    EXPECT_TRUE(windows().windows_titled(setup_window_title).empty());

    focus_window(message->id);
    press_key("Return");
    EXPECT_EQ(program.wait_for_exit(), 0);
    EXPECT_TRUE(windows().windows_titled(setup_window_title).empty());
}

TEST_F(SetupWithoutRuntime, OpensTheSetupWindowOnceTheBootstrapperHasInstalledTheRuntime)
{
    auto& program = start_setup("0", true);
    auto window = windows().wait_for_window(setup_window_title, WindowState::Viewable);
    ASSERT_TRUE(window);
    EXPECT_TRUE(wait_for_page(*window));
    save_window_screenshot(window->id, "setup-window");
    EXPECT_EQ(bootstrapper_arguments(), "/silent\n/install\n");
    EXPECT_EQ(window->width, 460);
    EXPECT_EQ(window->height, 400);
    EXPECT_TRUE(windows().windows_titled(message_title).empty());
    EXPECT_TRUE(program.is_running());
}

// A bootstrapper that reports success is taken at its word; what it left unusable ends the
// setup program as a failed build.
TEST_F(SetupWithoutRuntime, EndsWithTheSetupFailureWhenTheLibraryStillDoesNotLoadAfterTheBootstrapper)
{
    auto& program = start_setup("0", false);
    expect_setup_failure(program, "The page engine could not be loaded: ");
}

TEST_F(SetupWithoutRuntime, EndsWithTheSetupFailureWhenTheBootstrapperLeftNoWebProcessHelper)
{
    hide_web_process_helper();
    auto& program = start_setup("0", true);
    expect_setup_failure(program, "The page engine could not be loaded: WebKitWebProcess is not in ");
    EXPECT_TRUE(program.standard_error().ends_with(" or /usr/libexec/webkit2gtk-4.1\n"));
}
