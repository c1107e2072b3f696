/*
 * Runs the uninstall in a fixed order. The running program is closed first, then the installed
 * files and their folder go, then the launchers, the registry entries and the user's parts.
 * Progress moves to 0.3, 0.6 and 1.0 as those stages end. Only a program that will not close stops
 * the sequence. The results of the folder removals are discarded.
 */
#include "installer/uninstall_sequence.h"

#include "installer/desktop_entries.h"
#include "installer/machine_registry.h"
#include "installer/product.h"
#include "installer/running_program.h"
#include "installer/user_steps.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace installer {

namespace {

// A detail line is added only when platform::remove_file reports success, so a file that was
// already gone leaves no line.
void remove_installed_file(std::string const& path, ProgressSink& sink)
{
    if (platform::remove_file(path))
        sink.add_detail("Удаление файла: " + path);
}

} // namespace

SequenceOutcome uninstall(UninstallRun const& run, UninstallChoices const& choices,
                          ProgressSink& sink)
{
    auto const& folder = run.install_folder;
    auto program = platform::join_path(folder, product::main_program_file);
    // Nothing is deleted when the program cannot be closed; abort_sequence gets the reason and
    // ends the sequence.
    if (auto not_closed = close_running_program(program, run.modes.kind, sink))
        return abort_sequence(*not_closed, sink);
    sink.set_progress(0.3);

    // The install folder is removed only if it is empty once these three files are gone.
    for (auto name : { product::main_program_file, product::icon_file, product::uninstaller_file })
        remove_installed_file(platform::join_path(folder, name), sink);
    (void)platform::remove_empty_folder(folder);
    sink.set_progress(0.6);

    if (!run.modes.update) {
        auto places = menu_launcher_places();
        remove_launchers(places, program);
        // The folders go when the launchers were all they held: the menu folder, then the
        // applications folder (the machine's /usr/local/share stays).
        for (auto const& place : places)
            (void)platform::remove_empty_folder(platform::parent_folder(place));
    }
    delete_uninstall_entry();
    // In update mode this is always false, whatever was chosen, so neither the installer key nor
    // the user's data folders go.
    bool delete_data = choices.delete_data && !run.modes.update;
    if (delete_data)
        delete_installer_key();
    if (!run.modes.update)
        remove_user_parts(run.user, program, delete_data);
    sink.set_progress(1.0);
    return {};
}

} // namespace installer
