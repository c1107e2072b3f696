#include "app/settings_commands.h"

#include "app/hotkey.h"
#include "app/services/usage.h"
#include "app/settings_load.h"
#include "app/settings_persist.h"
#include "app/settings_reader.h"
#include "app/state.h"
#include "framework/global_shortcut.h"
#include "framework/hotkey.h"
#include "framework/page_commands.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace quillmark {

// Puts the old hotkey back after a failed save; a failure then leaves it unregistered.
static void restore_hotkey(framework::App& app, Settings const& old_record)
{
    (void)register_hotkey(app, old_record.hotkey);
}

// The texts of the registry files set aside since the last call, one after the other.
static std::string registry_recovery_notice()
{
    std::string notice;
    for (auto const& recovery : platform::take_registry_recoveries()) {
        if (!notice.empty())
            notice += ' ';
        notice += platform::registry_recovery_text(recovery);
    }
    return notice;
}

Result<> save_settings(framework::App& app, Settings const& record)
{
    if (auto parsed = framework::parse_hotkey(record.hotkey); !parsed)
        return fail("Недопустимая клавиша: " + parsed.error());
    if (!platform::is_absolute_path(record.folder))
        return fail("Выберите полный путь к папке");
    TRY(platform::create_folder_all(record.folder));

    auto& state = app.state<State>();
    auto old_record = state.settings.copy();
    auto& shortcuts = app.plugin<framework::GlobalShortcutPlugin>();
    shortcuts.unregister_all();
    if (auto registered = register_hotkey(app, record.hotkey); !registered) {
        restore_hotkey(app, old_record);
        return registered;
    }
    // The page sends back the flag it was given unless the user switched it; the desktop's own
    // tools may have switched the entry since, and that choice stays.
    auto persisted = persist_settings(
        record, record.autostart == old_record.autostart ? LoginStart::Keep : LoginStart::Update);
    // A damaged registry file that the save set aside is told of whatever the outcome.
    auto recovered = registry_recovery_notice();
    if (!persisted) {
        shortcuts.unregister_all();
        restore_hotkey(app, old_record);
        return fail(recovered.empty() ? persisted.error() : persisted.error() + " " + recovered);
    }
    state.settings.replace(record);
    // After the replacement, so that the report sees statistics on.
    if (!old_record.telemetry && record.telemetry)
        services::report_usage(app, "active");
    // The page shows the status text after a save, so the user learns of a file set aside.
    state.shortcut_status_text.set_after_save(std::move(recovered));
    (void)state.listening.exchange(false);
    return {};
}

void settings_command(framework::Invocation& invocation)
{
    auto& live = invocation.app().state<State>().settings;
    auto record = live.copy();
    record.autostart = autostart_now();
    // Only this thread changes the live record, so nothing comes between the copy and this.
    live.replace(record);
    invocation.resolve({
        { "hotkey", record.hotkey },
        { "folder", record.folder },
        { "autostart", record.autostart },
        { "telemetry", record.telemetry },
    });
}

void save_settings_command(framework::Invocation& invocation)
{
    auto value = invocation.argument("value");
    if (!value) {
        invocation.reject(value.error());
        return;
    }
    auto record = read_settings_value(*value);
    if (!record) {
        invocation.reject(
            framework::invalid_argument_text(invocation.command(), "value", record.error()));
        return;
    }
    framework::answer_null(invocation, save_settings(invocation.app(), *record));
}

} // namespace quillmark
