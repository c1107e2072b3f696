/*
 * Registers and restores the global hotkeys that start a capture, and keeps the hotkey status text
 * that the settings page shows. The configured hotkey is tried first, with the fixed combination
 * added as a fallback. Listening for a new key unregisters every hotkey until listening ends. Loss
 * notices from the shortcut plugin update the status text, which is then pushed to the pages.
 */
#include "app/hotkey.h"

#include "app/capture_flow.h"
#include "app/state.h"
#include "framework/page_commands.h"
#include "base/verify.h"

namespace quillmark {

static framework::GlobalShortcutPlugin& shortcuts(framework::App& app)
{
    return app.plugin<framework::GlobalShortcutPlugin>();
}

static std::string taken_hotkey_text(std::string_view grab_failure)
{
    return "Клавиша занята другой программой: " + std::string(grab_failure);
}

// What the settings page shows for a hotkey that does not work: the fixed combination and the
// page's capture button still do.
static std::string hotkey_status_text(std::string_view failure)
{
    return std::string(failure) + ". Доступна кнопка «Сделать скриншот».";
}

Result<> register_hotkey(framework::App& app, std::string_view text)
{
    auto shortcut = framework::parse_shortcut(text);
    if (!shortcut)
        return fail("Неподдерживаемая клавиша: " + shortcut.error());
    if (auto registered = shortcuts(app).register_shortcut(*shortcut); !registered)
        return fail(taken_hotkey_text(registered.error()));
    // Texts, not keys, are compared: "ctrl+shift+s" tries the fixed combination a second time,
    // which fails harmlessly.
    if (text != default_hotkey)
        (void)register_default_hotkey(app);
    return {};
}

Result<> register_default_hotkey(framework::App& app)
{
    auto shortcut = framework::parse_shortcut(default_hotkey);
    // The constant is fixed text, so a parse failure is a programming error and stops here.
    VERIFY(shortcut.has_value());
    return shortcuts(app).register_shortcut(*shortcut);
}

void register_startup_hotkeys(framework::App& app)
{
    auto& state = app.state<State>();
    auto hotkey = state.settings.copy().hotkey;
    auto registered = register_hotkey(app, hotkey);
    if (registered) {
        state.shortcut_status_text.set_startup_failure({});
        return;
    }
    (void)register_default_hotkey(app);
    state.shortcut_status_text.set_startup_failure(hotkey_status_text(registered.error()));
}

void on_shortcuts_lost(framework::App& app, std::string const& failure)
{
    auto& status = app.state<State>().shortcut_status_text;
    status.set_lost(failure.empty() ? std::string()
                                    : hotkey_status_text(taken_hotkey_text(failure)));
    app.emit("shortcut-status", status.copy());
}

Result<> set_key_listening(framework::App& app, bool enabled)
{
    auto& state = app.state<State>();
    (void)state.listening.exchange(enabled);
    // Unregistering happens in both directions, so when listening ends, register_hotkey starts
    // from no hotkeys and cannot collide with an earlier registration.
    shortcuts(app).unregister_all();
    if (!enabled)
        TRY(register_hotkey(app, state.settings.copy().hotkey));
    return {};
}

void on_shortcut(framework::App& app, framework::Shortcut const&, framework::ShortcutState state)
{
    // Which of the two hotkeys fired does not matter.
    if (state == framework::ShortcutState::Pressed)
        start_capture(app);
}

void listen_key_command(framework::Invocation& invocation)
{
    auto enabled = invocation.bool_argument("enabled");
    if (!enabled) {
        invocation.reject(enabled.error());
        return;
    }
    framework::answer_null(invocation, set_key_listening(invocation.app(), *enabled));
}

void shortcut_status_command(framework::Invocation& invocation)
{
    auto& status = invocation.app().state<State>().shortcut_status_text;
    // Moved in: the status may keep the invocation until it has a text to answer with.
    status.answer(std::move(invocation));
}

} // namespace quillmark
