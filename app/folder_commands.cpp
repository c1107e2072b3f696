/*
 * Implements the two folder page commands. Both read the screenshots folder from the current
 * settings: one asks the user for a new folder through a blocking dialog, the other creates the
 * folder and opens it with xdg-open.
 */
#include "app/folder_commands.h"

#include "app/state.h"
#include "framework/app.h"
#include "framework/page_commands.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"

#include <array>

namespace quillmark {

static std::string screenshots_folder(framework::App& app)
{
    // A copy of the settings, so the text stays fixed even if the settings change while a dialog
    // is open.
    return app.state<State>().settings.copy().folder;
}

void pick_folder_command(framework::Invocation& invocation)
{
    auto& app = invocation.app();
    auto folder = screenshots_folder(app);
    auto chosen = app.runtime().run_blocking<std::optional<std::string>>(
        [&] -> Result<std::optional<std::string>> {
            return platform::choose_folder_dialog(folder, "Папка скриншотов");
        });
    // A failed job is answered like a cancel: there is nothing the page could do about it.
    if (!chosen || !*chosen)
        return invocation.resolve(nullptr);
    invocation.resolve(std::move(**chosen));
}

void open_folder_command(framework::Invocation& invocation)
{
    auto folder = screenshots_folder(invocation.app());
    // Created first, so the opener always gets a folder that exists.
    if (auto created = platform::create_folder_all(folder); !created)
        return invocation.reject(created.error());
    std::array arguments { folder };
    framework::answer_null(invocation, platform::start_program("xdg-open", arguments));
}

} // namespace quillmark
