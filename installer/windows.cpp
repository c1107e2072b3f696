/*
 * Builds the GTK wizards for install and uninstall and wires their callbacks to the install and
 * uninstall sequences. Each entry point first opens the display and returns Aborted when it
 * cannot; after that the wizard drives the run, and its result is the exit code. The install
 * setup's callbacks capture run and choices by reference, so each one sees their contents at the
 * moment it is called, not when the setup was built.
 */
#include "installer/windows.h"

#include "installer/machine_registry.h"
#include "installer/payload.h"
#include "installer/previous_installation.h"
#include "installer/product.h"
#include "installer/user_steps.h"
#include "installer/wizard/install_wizard.h"
#include "installer/wizard/language_dialog.h"
#include "installer/wizard/message_box.h"
#include "installer/wizard/uninstall_wizard.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <gtk/gtk.h>

#include <cstdio>

namespace installer {

static bool open_display()
{
    if (gtk_init_check(nullptr, nullptr))
        return true;
    // With no display, no window can show the failure, so it goes to standard error.
    std::fputs("Нет доступа к экрану\n", stderr);
    return false;
}

// Gives an empty span when the payload lacks the file, so the wizard receives no bytes rather than
// a null pointer.
static std::span<std::uint8_t const> packed_bytes(Payload const& payload, std::string_view name)
{
    auto const* file = payload.file(name);
    return file != nullptr ? std::span<std::uint8_t const>(file->bytes)
                           : std::span<std::uint8_t const>();
}

void show_failure(std::string const& text)
{
    // gtk_init_check is tried again here; when the display cannot be opened, the message is
    // skipped without a report.
    if (gtk_init_check(nullptr, nullptr))
        wizard::show_message(nullptr, text, wizard::MessageIcon::Exclamation);
}

ExitCode show_install_windows(InstallRun& run, InstallChoices choices, TargetFolders const& folders)
{
    if (!open_display())
        return ExitCode::Aborted;
    // The uninstall entry's program name as it stood before the install, for the finish page's
    // launcher routine.
    std::string previous_name;
    wizard::InstallWizardSetup setup {
        .kind = run.modes.kind,
        .update_mode = run.modes.update,
        .required_kilobytes = required_space_kb(run.payload),
        .picture_png = packed_bytes(run.payload, packed::wizard_picture),
        .icon_png = packed_bytes(run.payload, packed::icon),
        .folders = folders,
        .previous = {
            .find =
                [&run] {
                    // Finding an MSI installation sets run.earlier_msi; this lambda never resets
                    // it.
                    auto previous = find_previous_installation();
                    if (previous && previous->is_msi)
                        run.earlier_msi = true;
                    return previous;
                },
            .remove =
                [&run](PreviousInstallation const& previous) {
                    // The registered install folder is looked up when the removal runs, not when
                    // the setup is built, and an empty text is passed when none is registered.
                    return remove_previous_installation(previous, run.modes.kind,
                                                        registered_install_folder().value_or(""));
                },
        },
        .install =
            [&](ProgressSink& sink) {
                previous_name = registered_main_binary_name();
                return install(run, choices, sink);
            },
        .start_program =
            [&] {
                // The program is started through run.user, and a failure to start is ignored.
                auto program = platform::join_path(choices.install_folder, product::main_program_file);
                (void)run.user.start(program, {}, choices.install_folder);
            },
        .add_desktop_shortcut =
            [&] { add_desktop_launcher(run, choices.install_folder, previous_name); },
    };
    return wizard::run_install_wizard(setup, choices);
}

ExitCode show_uninstall_windows(UninstallRun const& run, bool ask_language)
{
    if (!open_display())
        return ExitCode::Aborted;
    // The icon comes from the installed folder. A missing file leaves icon_png empty, and icon
    // must live until the wizard returns, because icon_png only points into it.
    auto icon = platform::read_file(platform::join_path(run.install_folder, product::icon_file));
    std::span<std::uint8_t const> icon_png;
    if (icon)
        icon_png = { reinterpret_cast<std::uint8_t const*>(icon->data()), icon->size() };
    // Cancelling the language dialog ends the run before any wizard page is shown.
    if (ask_language && !wizard::choose_language(icon_png))
        return ExitCode::Cancelled;
    // The uninstall callback gets the wizard's choices as its own parameter, not through this
    // object.
    UninstallChoices choices;
    wizard::UninstallWizardSetup setup {
        .kind = run.modes.kind,
        .update_mode = run.modes.update,
        .install_folder = run.install_folder,
        .icon_png = icon_png,
        .uninstall =
            [&run](ProgressSink& sink, UninstallChoices const& chosen) {
                return uninstall(run, chosen, sink);
            },
    };
    return wizard::run_uninstall_wizard(setup, choices);
}

} // namespace installer
