#include "framework/global_shortcut.h"

#include "framework/hotkey.h"
#include "framework/ui_thread.h"

#include "base/verify.h"

#include <algorithm>

namespace framework {

Result<Shortcut> parse_shortcut(std::string_view text)
{
    auto chord = TRY(parse_hotkey(text));
    return Shortcut { std::string(text), chord };
}

GlobalShortcutPlugin::GlobalShortcutPlugin(ShortcutHandler handler) : m_handler(std::move(handler))
{
}

GlobalShortcutPlugin::~GlobalShortcutPlugin() = default;

Result<> GlobalShortcutPlugin::initialize(App& app)
{
    VERIFY(on_ui_thread());
    m_app = &app;
    m_grabber = TRY(platform::KeyGrabber::create(
        [this](platform::KeyChord const& chord, platform::KeyState state) {
            key_event(chord, state);
        }));
    return {};
}

void GlobalShortcutPlugin::shutdown(App&)
{
    unregister_all();
}

Result<> GlobalShortcutPlugin::register_shortcut(Shortcut const& shortcut)
{
    VERIFY(on_ui_thread() && m_grabber);
    TRY(m_grabber->grab(shortcut.chord, shortcut.text));
    m_registered.push_back(shortcut);
    return {};
}

void GlobalShortcutPlugin::unregister_all()
{
    VERIFY(on_ui_thread() && m_grabber);
    m_grabber->ungrab_all();
    m_registered.clear();
    m_suspended = false;
}

void GlobalShortcutPlugin::suspend()
{
    if (!m_grabber || m_suspended)
        return;
    VERIFY(on_ui_thread());
    m_grabber->ungrab_all();
    m_suspended = true;
}

void GlobalShortcutPlugin::resume()
{
    if (!m_grabber || !m_suspended)
        return;
    VERIFY(on_ui_thread());
    m_suspended = false;
    std::erase_if(m_registered, [this](Shortcut const& shortcut) {
        return !m_grabber->grab(shortcut.chord, shortcut.text).has_value();
    });
}

void GlobalShortcutPlugin::key_event(platform::KeyChord const& chord, platform::KeyState state)
{
    auto found = std::ranges::find(m_registered, chord, &Shortcut::chord);
    if (found == m_registered.end())
        return;
    // A copy: the handler may unregister every shortcut, this one with them.
    auto shortcut = *found;
    m_handler(*m_app, shortcut,
              state == platform::KeyState::Pressed ? ShortcutState::Pressed
                                                   : ShortcutState::Released);
}

} // namespace framework
