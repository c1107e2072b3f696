#include "app/settings_persist.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/unicode.h"

#include <optional>

namespace quillmark {

using platform::RegistryAccess;
using platform::RegistryRoot;

// The Run value and with it the login autostart entry: set for autostart on, deleted for off.
// Either fails when the entry cannot follow, and the Run value then stays as it was.
static Result<> write_login_start(bool autostart)
{
    auto run = TRY(
        platform::create_registry_key(RegistryRoot::CurrentUser, run_key, RegistryAccess::Full));
    if (!autostart)
        // No value to delete is fine: autostart is off either way, once no entry starts it.
        return run.delete_value_if_present(run_value_name);
    auto program = TRY(platform::own_program_path());
    return run.set_value(run_value_name, platform::registry_text_value(
                                             run_command_line(platform::to_utf8_lossy(program))));
}

namespace {

// What the stores written before start at login held.
struct EarlierStores {
    platform::RegistryNode registry;
    // Nothing when there was no file.
    std::optional<std::string> settings_file;
};

} // namespace

// Gives the stores back what they held. They were written just now, so this fails only if that
// changed since; the failure of start at login is what the save answers then too.
static void put_back(EarlierStores const& earlier, std::string const& settings_file)
{
    (void)platform::restore_registry_content(RegistryRoot::CurrentUser, earlier.registry);
    (void)(earlier.settings_file ? platform::write_file(settings_file, *earlier.settings_file)
                                 : platform::remove_file(settings_file));
}

Result<> persist_settings(Settings const& settings, LoginStart login_start)
{
    // A change of start at login can fail where the rest did not (an autostart folder that
    // cannot be written): the stores written before it then get back what they held, so that
    // neither the session nor the next start differs from what the window falls back to.
    std::optional<EarlierStores> earlier;
    if (login_start == LoginStart::Update)
        earlier = EarlierStores { TRY(platform::registry_content(RegistryRoot::CurrentUser)), {} };

    auto key = TRY(platform::create_registry_key(RegistryRoot::CurrentUser, settings_key,
                                                 RegistryAccess::Full));
    TRY(key.set_value(hotkey_value_name, platform::registry_text_value(settings.hotkey)));
    TRY(key.set_value(screenshots_value_name, platform::registry_text_value(settings.folder)));
    TRY(key.set_value(telemetry_value_name,
                      platform::registry_dword_value(settings.telemetry ? 1 : 0)));

    auto dir = settings_dir();
    TRY(platform::create_folder_all(dir));
    auto file = platform::join_path(dir, settings_file_name);
    // A file that cannot be read could not be put back, and so it is not replaced.
    if (earlier)
        earlier->settings_file = TRY(platform::read_file_if_present(file));
    TRY(platform::write_file(file, settings_to_json(settings)));
    if (!earlier)
        return {};
    auto changed = write_login_start(settings.autostart);
    if (!changed)
        put_back(*earlier, file);
    return changed;
}

} // namespace quillmark
