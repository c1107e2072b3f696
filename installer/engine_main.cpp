#include "installer/engine_main.h"

#include "installer/command_line.h"
#include "installer/desktop_user.h"
#include "installer/elevated_session.h"
#include "installer/engine_role.h"
#include "installer/install_sequence.h"
#include "installer/machine_registry.h"
#include "installer/payload.h"
#include "installer/product.h"
#include "installer/silent_sink.h"
#include "installer/uninstall_sequence.h"
#include "installer/user_steps.h"
#include "installer/windows.h"
#include "platform/elevation.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/paths.h"

#include <cstdio>
#include <span>
#include <unistd.h>

namespace installer {

namespace {

int code_of(ExitCode code)
{
    return static_cast<int>(code);
}

// Ends a run that could not begin: the text on standard error, and outside silent runs in a
// message box too, for a person who started the package from a file manager.
int failed(std::string const& text, RunKind kind)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    if (kind != RunKind::Silent)
        show_failure(text);
    return code_of(ExitCode::Aborted);
}

std::string invalid_folder_text(std::string const& folder)
{
    return "Папка установки указана неверно: \"" + folder + "\"";
}

// Not root: the same program again through pkexec, which asks for the password; the run is
// that one's. A refused prompt is a cancelled run.
int run_elevated(std::string const& program, std::vector<std::string> const& arguments,
                 RunKind kind)
{
    auto outcome = platform::run_through_pkexec(program, arguments);
    if (std::holds_alternative<platform::ElevationRefused>(outcome))
        return code_of(ExitCode::Cancelled);
    if (auto const* not_started = std::get_if<platform::ProgramNotStarted>(&outcome))
        return failed(platform::os_error_text(not_started->error), kind);
    return std::get<platform::ProgramExited>(outcome).code;
}

int finish(SequenceOutcome const& outcome, RunKind kind)
{
    if (kind == RunKind::Silent && !outcome.abort_text.empty())
        std::fprintf(stderr, "%s\n", outcome.abort_text.c_str());
    return code_of(outcome.code);
}

int run_package(CommandLine const& command_line, Payload const& payload, DesktopUser const& user,
                RuntimeCheck& runtime, TargetFolders const& folders)
{
    auto const& modes = command_line.modes;
    InstallChoices choices;
    if (command_line.install_folder) {
        if (!folders.takes_install_folder(*command_line.install_folder))
            return failed(invalid_folder_text(*command_line.install_folder), modes.kind);
        choices.install_folder = *command_line.install_folder;
    } else {
        // A registered folder the run does not take is no earlier installation's to go over.
        auto registered = registered_install_folder();
        choices.install_folder = registered && folders.takes_install_folder(*registered)
                                     ? *registered
                                     : std::string(product::default_install_folder);
    }
    choices.hand_over = read_hand_over_values(user);
    InstallRun run {
        .modes = modes, .payload = payload, .user = user, .runtime = runtime, .earlier_msi = false
    };
    if (modes.kind != RunKind::Silent)
        return code_of(show_install_windows(run, choices, folders));
    SilentSink sink;
    return finish(install(run, choices, sink), modes.kind);
}

// The main program's updater writes a downloaded package as "package" into a private folder
// "updater-XXXXXX" of its user's temporary folder and leaves that folder to the package: an
// update removes its own file and the folder then. A package anywhere else is left alone.
void remove_updater_copy(std::string const& own_path, DesktopUser const& user)
{
    auto folder = platform::parent_folder(own_path);
    auto folder_name = folder.substr(folder.rfind('/') + 1);
    auto temporary = user.variable("TMPDIR").value_or("");
    if (!platform::is_absolute_path(temporary))
        temporary = "/tmp";
    while (temporary.size() > 1 && temporary.ends_with('/'))
        temporary.pop_back();
    if (own_path.substr(own_path.rfind('/') + 1) != "package" ||
        !folder_name.starts_with("updater-") || platform::parent_folder(folder) != temporary)
        return;
    (void)platform::remove_file(own_path);
    (void)platform::remove_empty_folder(folder);
}

int run_uninstaller(CommandLine const& command_line, std::string const& own_path,
                    DesktopUser const& user, TargetFolders const& folders)
{
    auto folder = command_line.run_in_place_folder.value_or(platform::parent_folder(own_path));
    if (!folders.takes_install_folder(folder))
        return failed(invalid_folder_text(folder), command_line.modes.kind);
    UninstallRun run { .modes = command_line.modes, .install_folder = folder, .user = user };
    if (run.modes.kind != RunKind::Silent)
        return code_of(show_uninstall_windows(run, !has_installer_language(user)));
    SilentSink sink;
    return finish(uninstall(run, {}, sink), run.modes.kind);
}

} // namespace

int engine_main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments.front() == user_step_argument)
        return run_user_step(std::span(arguments).subspan(1));

    std::vector<char const*> words;
    for (auto const& argument : arguments)
        words.push_back(argument.c_str());
    auto command_line = scan_command_line(joined_command_line(words));
    auto const kind = command_line.modes.kind;
    auto own_path = platform::own_program_path();
    if (!own_path)
        return failed(own_path.error(), kind);
    auto role = engine_role(*own_path);
    if (!role)
        return failed(role.error(), kind);
    if (::geteuid() != 0) {
        // The whole payload is checked before anybody is asked for a password for it.
        if (*role == EngineRole::Package) {
            if (auto payload = read_payload(*own_path); !payload)
                return failed(payload.error(), kind);
        }
        return run_elevated(*own_path, arguments, kind);
    }

    auto user = DesktopUser::find();
    // Until the run ends; made before GTK and before any thread.
    auto session = ElevatedSession::enter(user);
    auto const folders = session.target_folders();
    if (*role == EngineRole::Uninstaller)
        return run_uninstaller(command_line, *own_path, user, folders);

    // Before the payload is unpacked, and before any thread.
    auto runtime = command_line.modes.update ? RuntimeCheck::skipped() : RuntimeCheck::start();
    // The whole payload is checked before anything is written.
    auto payload = read_payload(*own_path);
    if (!payload)
        return failed(payload.error(), kind);
    auto code = run_package(command_line, *payload, user, runtime, folders);
    if (command_line.modes.update)
        remove_updater_copy(*own_path, user);
    return code;
}

} // namespace installer
