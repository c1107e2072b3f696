#include "app/settings_persist.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/unicode.h"

namespace quillmark {

using platform::RegistryAccess;
using platform::RegistryRoot;

// The Run value and with it the login autostart entry: set for autostart on, deleted for off.
static Result<> write_login_start(bool autostart)
{
    auto run = TRY(
        platform::create_registry_key(RegistryRoot::CurrentUser, run_key, RegistryAccess::Full));
    if (!autostart) {
        // Deleting a value that is not there is fine: autostart is off either way.
        (void)run.delete_value(run_value_name);
        return {};
    }
    auto program = TRY(platform::own_program_path());
    return run.set_value(run_value_name, platform::registry_text_value(
                                             run_command_line(platform::to_utf8_lossy(program))));
}

Result<> persist_settings(Settings const& settings, LoginStart login_start)
{
    auto key = TRY(platform::create_registry_key(RegistryRoot::CurrentUser, settings_key,
                                                 RegistryAccess::Full));
    TRY(key.set_value(hotkey_value_name, platform::registry_text_value(settings.hotkey)));
    TRY(key.set_value(screenshots_value_name, platform::registry_text_value(settings.folder)));
    TRY(key.set_value(telemetry_value_name,
                      platform::registry_dword_value(settings.telemetry ? 1 : 0)));

    auto dir = settings_dir();
    TRY(platform::create_folder_all(dir));
    TRY(platform::write_file(platform::join_path(dir, settings_file_name),
                             settings_to_json(settings)));
    if (login_start == LoginStart::Update)
        TRY(write_login_start(settings.autostart));
    return {};
}

} // namespace quillmark
