#include "setup/commands.h"

#include "setup/install_worker.h"
#include "setup/state.h"
#include "tests/support/file_bytes.h"
#include "tests/unit/setup/run_directly.h"
#include "tests/support/poll_until.h"
#include "tests/support/wait_for_file.h"
#include "tests/unit/app/fake_app.h"
#include "tests/unit/app/settings_store_fixture.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include <future>

using test::CallOutcome;

namespace {

// The only window is "main"; the tests pass it to guard_close_while_installing as the window being
// closed.
framework::Context setup_window_only()
{
    framework::Context context;
    framework::WindowDefinition window;
    window.label = "main";
    context.windows.push_back(window);
    return context;
}

// The setup program's records on an application without GTK, in a private home, installing
// the stand-in package.
class SetupCommands : public SettingsStores {
  protected:
    // TMPDIR and the start log point into the private home, so the install's temporary folders and
    // the launched program's log are removed along with it.
    SetupCommands() : m_app(setup_window_only())
    {
        std::filesystem::create_directories(m_dir / "tmp");
        m_env.set("TMPDIR", (m_dir / "tmp").string());
        m_env.set("STANDIN_STARTED_LOG", (m_dir / "started.log").string());
        m_package = test::file_bytes(QUILLMARK_STANDIN_PACKAGE);
        // State and Installer are kept in the app's managed state; state() reads the State back
        // from there.
        m_app.state().manage(std::make_shared<quillmark_setup::State>());
        m_app.state().manage(std::make_shared<quillmark_setup::Installer>(quillmark_setup::Installer {
            { reinterpret_cast<std::uint8_t const*>(m_package.data()), m_package.size() },
            [this](std::string const& program, std::span<std::string const> arguments) {
                // When m_hold_install is set, the runner blocks on the promise until
                // release_install or the destructor fulfils it. The lambda captures this, so it
                // reads the flag when it is called, not when it is built.
                if (m_hold_install)
                    m_release_install.get_future().wait();
                return test::run_directly(program, arguments);
            } }));
    }

    // Calls a command as the page would and waits for its answer.
    std::shared_ptr<CallOutcome> call(std::string command, framework::Json payload = framework::Json::object())
    {
        auto outcome = std::make_shared<CallOutcome>();
        auto invocation = test::make_call(m_app, std::move(command), std::move(payload), outcome);
        // The handler returns whether it takes the command name. The outcome is shared, so the
        // answer can come after call returns, for example from a held install.
        EXPECT_TRUE(quillmark_setup::setup_invoke_handler(invocation));
        return outcome;
    }
    framework::Json answer(std::shared_ptr<CallOutcome> const& outcome, bool ok)
    {
        // The value is the result on success and the error text on failure, which is why the ok
        // check prints it.
        EXPECT_TRUE(outcome->wait());
        EXPECT_EQ(outcome->ok, ok) << outcome->value;
        return outcome->value;
    }
    // Telemetry is left out; the reader then takes it as false.
    framework::Json choices() const
    {
        return { { "install", (m_dir / "opt/Quillmark").string() },
                 { "hotkey", "Control+Shift+KeyS" },
                 { "folder", (m_dir / "Shots").string() },
                 { "autostart", false } };
    }
    ~SetupCommands() override
    {
        // m_released prevents a second set_value on the promise, which std::promise would reject
        // by throwing.
        if (m_hold_install && !m_released)
            m_release_install.set_value(); // A failed test must not leave the install waiting.
    }
    void release_install()
    {
        m_released = true;
        m_release_install.set_value();
    }
    quillmark_setup::State& state() { return m_app.state<quillmark_setup::State>(); }

    test::FakeApp m_app;
    // Installer's package is a pointer and size into these bytes, so the string has to live as
    // long as the app that holds the Installer.
    std::string m_package;
    bool m_hold_install = false;
    bool m_released = false;
    std::promise<void> m_release_install;
};

} // namespace

TEST_F(SetupCommands, HandlesExactlyItsFiveCommands)
{
    // The handler declines names that differ only in case or by a suffix, other words, and the
    // empty name. It returns false and leaves the outcome unanswered.
    for (std::string name : { "setup_Close", "SETUP_DEFAULTS", "setup_closed", "setup", "settings", "" }) {
        SCOPED_TRACE(name);
        auto outcome = std::make_shared<CallOutcome>();
        auto invocation = test::make_call(m_app, name, framework::Json::object(), outcome);
        EXPECT_FALSE(quillmark_setup::setup_invoke_handler(invocation));
        EXPECT_FALSE(outcome->answered);
    }
    auto defaults = answer(call("setup_defaults"), true);
    EXPECT_EQ(defaults, (framework::Json { { "install", "/opt/Quillmark" },
                                           { "hotkey", "PrintScreen" },
                                           { "folder", default_folder() },
                                           { "autostart", false },
                                           { "telemetry", true } }));
}

TEST_F(SetupCommands, RejectsInstallArgumentsItCannotReadWithTheFrameworksText)
{
    struct Case {
        framework::Json payload;
        std::string error;
    };
    auto without_hotkey = choices();
    without_hotkey.erase("hotkey");
    // A missing "value" argument, a missing field and a two-item array. For each, the framework
    // puts the command and argument names before the reader's text.
    Case const cases[] = {
        { framework::Json::object(), "Command setup_install is missing the argument value" },
        { { { "value", without_hotkey } },
          "Command setup_install has an invalid argument value: missing field `hotkey`" },
        { { { "value", { "/opt/Q", "F5" } } },
          "Command setup_install has an invalid argument value: invalid length 2, expected struct "
          "Choices with 5 elements" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.payload.dump());
        EXPECT_EQ(answer(call("setup_install", c.payload), false), c.error);
    }
    // No install folder was created, so the refusals came before any work.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "opt"));
}

TEST_F(SetupCommands, RefusesFoldersWithControlCharactersAsThePageSendsThem)
{
    auto const install = (m_dir / "opt/Quillmark").string();
    auto const shots = (m_dir / "Shots").string();
    struct Case {
        std::string key;
        std::string escaped;
    };
    // JSON escapes, as the page's JSON carries what a field or a script put there.
    Case const cases[] = {
        { "install", install + "\\u0000/x" }, { "install", install + "\\u0001" },
        { "install", install + "\\t" },       { "install", install + "\\u007f" },
        { "folder", shots + "\\u0000" },      { "folder", shots + "\\u009f" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.key + ": " + c.escaped);
        auto value = choices();
        value[c.key] = "";
        auto text = value.dump();
        // The value is dumped as empty and then the raw escape is spliced in after its opening
        // quote. The quote, key, quote, colon and quote take key.size() + 4 characters: for
        // "folder" that is 6 + 4 = 10, which is exactly the length of "folder":".
        auto empty = text.find("\"" + c.key + "\":\"\"");
        ASSERT_NE(empty, std::string::npos) << text;
        text.insert(empty + c.key.size() + 4, c.escaped);
        // With no callback and exceptions turned off, a parse failure gives a discarded value. The
        // assertion makes sure the splice produced valid JSON.
        auto parsed = framework::Json::parse(text, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << text;
        // Tab, NUL, DEL and the C1 range all get the same refusal text as the relative folder in
        // the next test.
        EXPECT_EQ(answer(call("setup_install", { { "value", parsed } }), false),
                  "Укажите полный путь к отдельной папке.");
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir / "opt"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Shots"));
}

TEST_F(SetupCommands, RefusesASecondInstallWhileOneRunsButChecksItsInputFirst)
{
    m_hold_install = true;
    auto first = call("setup_install", { { "value", choices() } });
    // The first install blocks inside the runner; the flag shows the worker has started before the
    // later calls are made.
    ASSERT_TRUE(test::poll_until([&] { return state().installing.is_set(); }, std::chrono::seconds(10)));

    // A valid second request is refused as busy. Invalid requests still get their own input
    // errors, so input is checked before the busy check.
    EXPECT_EQ(answer(call("setup_install", { { "value", choices() } }), false), "Установка уже выполняется");
    auto bad = choices();
    bad["folder"] = "relative/Shots";
    EXPECT_EQ(answer(call("setup_install", { { "value", bad } }), false), "Укажите полный путь к отдельной папке.");
    bad = choices();
    bad["hotkey"] = "";
    EXPECT_EQ(answer(call("setup_install", { { "value", bad } }), false), "Эта клавиша не поддерживается.");

    // Neither closing the window nor "setup_close" ends the program meanwhile.
    EXPECT_EQ(answer(call("setup_close"), true), nullptr);
    framework::CloseRequest request;
    quillmark_setup::guard_close_while_installing(
        m_app, m_app.fake_window("main"), { framework::WindowEvent::Kind::CloseRequested, &request });
    EXPECT_TRUE(request.is_prevented());
    // No exit code means that neither setup_close nor the guarded close request ended the program.
    EXPECT_TRUE(m_app.exit_codes().empty());

    release_install();
    EXPECT_EQ(answer(first, true), nullptr);
    EXPECT_FALSE(state().installing.is_set());
    // The recorded program is the install folder joined with the program's file name.
    EXPECT_EQ(state().installed_exe.copy(), (m_dir / "opt/Quillmark/quillmark").string());
}

TEST_F(SetupCommands, EndsWithExitCodeZeroOnCloseWhenNoInstallRuns)
{
    EXPECT_EQ(answer(call("setup_close"), true), nullptr);
    framework::CloseRequest request;
    quillmark_setup::guard_close_while_installing(
        m_app, m_app.fake_window("main"), { framework::WindowEvent::Kind::CloseRequested, &request });
    EXPECT_FALSE(request.is_prevented());
    quillmark_setup::guard_close_while_installing(m_app, m_app.fake_window("main"),
                                                  { framework::WindowEvent::Kind::Focused, nullptr });
    // exit_codes lists each exit the app was asked for. With no install running, these three calls
    // leave two exits with code 0.
    EXPECT_EQ(m_app.exit_codes(), (std::vector<int> { 0, 0 }));
}

TEST_F(SetupCommands, LaunchesTheInstalledProgramOnlyAfterAnInstallAndEndsItsRunningCopiesFirst)
{
    // installed_exe is still empty, so the launch is refused and the program keeps running.
    EXPECT_EQ(answer(call("setup_launch"), false), "Сначала завершите установку");
    EXPECT_TRUE(m_app.exit_codes().empty());

    // A program that cannot be started: the system's text, and the setup program goes on.
    m_dir.write("not-executable", "");
    state().installed_exe.replace((m_dir / "not-executable").string());
    // An empty file without execute permission fails with EACCES. The error is reported as the
    // system's text, and no exit follows.
    EXPECT_EQ(answer(call("setup_launch"), false), "Permission denied (os error 13)");
    EXPECT_TRUE(m_app.exit_codes().empty());

    // Any program will do: one named "quillmark" would end every Quillmark of this user first,
    // other tests' included. Its log is renamed into place whole: a wait that saw the file made
    // but not yet written read "".
    m_dir.write("installed-program", "#!/bin/sh\necho \"started $*\" > \"$STANDIN_STARTED_LOG.part\"\n"
                                     "mv \"$STANDIN_STARTED_LOG.part\" \"$STANDIN_STARTED_LOG\"\n");
    ::chmod((m_dir / "installed-program").c_str(), 0755);
    state().installed_exe.replace((m_dir / "installed-program").string());
    // A copy of it that still runs, from an earlier installation, is ended first.
    std::filesystem::create_directories(m_dir / "earlier");
    // A copy of /bin/sleep, given the installed program's file name but placed in another folder,
    // stands for an earlier installation that is still running for 20 seconds.
    std::filesystem::copy_file("/bin/sleep", m_dir / "earlier/installed-program");
    auto earlier_path = (m_dir / "earlier/installed-program").string();
    char const* earlier_argv[] = { earlier_path.c_str(), "20", nullptr };
    pid_t earlier = 0;
    ASSERT_EQ(::posix_spawn(&earlier, earlier_path.c_str(), nullptr, nullptr,
                            const_cast<char* const*>(earlier_argv), environ), 0);
    // posix_spawn may return before the child has called exec. Only once /proc/<pid>/exe resolves
    // to the copy's path does the process really run under that name.
    ASSERT_TRUE(test::poll_until([&] { return std::filesystem::exists("/proc/" + std::to_string(earlier) + "/exe") &&
                                              std::filesystem::read_symlink("/proc/" + std::to_string(earlier) + "/exe") == earlier_path; },
                                 std::chrono::seconds(10)));
    EXPECT_EQ(answer(call("setup_launch"), true), nullptr);
    int status = 0;
    // setup_launch killed the earlier copy with SIGKILL; waitpid collects it so that its status
    // can be checked.
    ASSERT_EQ(::waitpid(earlier, &status, 0), earlier);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The script logs "started" followed by its arguments. A bare "started " means the program was
    // launched without arguments, after which the setup program exits with code 0.
    EXPECT_EQ(test::wait_for_file(m_dir / "started.log"), "started \n");
    EXPECT_EQ(m_app.exit_codes(), std::vector<int> { 0 });
}
