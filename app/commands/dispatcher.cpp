/*
 * Maps page command names to their bodies and to where each one runs: on the UI thread, on the
 * blocking pool or as a task. One compile-time table serves both the exported list and the
 * handler, so a command added to it is listed and dispatched alike.
 */
#include "app/commands/dispatcher.h"

#include "app/capture_flow.h"
#include "app/clipboard_copy.h"
#include "app/folder_commands.h"
#include "app/hotkey.h"
#include "app/manifest/manifest.h"
#include "app/screenshot_files.h"
#include "app/services/update_check.h"
#include "app/services/update_install.h"
#include "app/settings_commands.h"
#include "app/settings_window.h"
#include "framework/app.h"

#include <array>
#include <memory>

namespace quillmark {

void app_version_command(framework::Invocation& invocation)
{
    invocation.resolve(invocation.app().context().package.version);
}

static void check_updates_command(framework::Invocation& invocation)
{
    // The check's result, success or failure, becomes the page's answer as it is.
    invocation.answer(services::check_updates(invocation.app()));
}

static void install_update_command(framework::Invocation& invocation)
{
    invocation.answer(services::install_update(invocation.app()));
}

using framework::PageCommand;
using framework::Runs;

// Runs values choose the thread: both update commands go to the blocking pool, and saving an image
// and picking a folder run as tasks rather than on the UI thread.
static constexpr std::array commands {
    PageCommand { "settings", Runs::OnUiThread, settings_command },
    PageCommand { "save_settings", Runs::OnUiThread, save_settings_command },
    PageCommand { "listen_key", Runs::OnUiThread, listen_key_command },
    PageCommand { "shortcut_status", Runs::OnUiThread, shortcut_status_command },
    PageCommand { "hide_settings", Runs::OnUiThread, hide_settings_command },
    PageCommand { "app_version", Runs::OnUiThread, app_version_command },
    PageCommand { "check_updates", Runs::OnBlockingPool, check_updates_command },
    PageCommand { "install_update", Runs::OnBlockingPool, install_update_command },
    PageCommand { "begin_capture", Runs::OnUiThread, begin_capture_command },
    PageCommand { "get_capture", Runs::OnUiThread, get_capture_command },
    PageCommand { "editor_ready", Runs::OnUiThread, editor_ready_command },
    PageCommand { "close_editor", Runs::OnUiThread, close_editor_command },
    PageCommand { "save_image", Runs::AsTask, save_image_command },
    PageCommand { "pick_folder", Runs::AsTask, pick_folder_command },
    PageCommand { "open_folder", Runs::OnUiThread, open_folder_command },
    PageCommand { "copy_image", Runs::OnUiThread, copy_image_command },
};

std::span<framework::PageCommand const> page_commands()
{
    return commands;
}

bool invoke_handler(framework::Invocation& invocation)
{
    // The name is looked up in the same table; the return value tells the framework whether the
    // name was known.
    return framework::run_page_command(commands, invocation);
}

}
