/*
 * Builds the uninstaller's progress wizard, whose run step calls setup.uninstall with the choices,
 * then runs it: the confirm page comes first only in interactive runs, and the progress page
 * always follows.
 */
#include "installer/wizard/uninstall_wizard.h"

#include "installer/wizard/progress_wizard.h"
#include "installer/wizard/uninstall_confirm_page.h"

#include "base/verify.h"

namespace installer::wizard {

ExitCode run_uninstall_wizard(UninstallWizardSetup const& setup, UninstallChoices& choices)
{
    VERIFY(setup.kind != RunKind::Silent);
    ProgressWizard wizard(
        { .caption = "Удаление Quillmark",
          .icon_png = setup.icon_png,
          .progress_texts = uninstall_progress_texts(),
          .run = [&](ProgressSink& sink) { return setup.uninstall(sink, choices); },
          .closes_by_itself = setup.kind == RunKind::Passive || setup.update_mode });
    // Built in every run so it lives through wizard.run(); in passive runs it is never added, so
    // choices.delete_data is never written.
    UninstallConfirmPage confirm(wizard.frame().units(), setup.install_folder, choices.delete_data);
    if (setup.kind == RunKind::Interactive)
        wizard.add(confirm);
    wizard.add(wizard.progress_page());
    return wizard.run();
}

} // namespace installer::wizard
