/*
 * Keeps system-wide key grabs in step with the program's list of shortcuts. register_shortcut
 * grabs a key and records it, and the grabber's callback routes presses through key_event to the
 * single handler. suspend releases the grabs and resume moves every shortcut into m_lost, which
 * take_lost_keys retries now and on a timer. report_lost tells the lost handler only when the
 * first lost failure text changes. initialize must come first, since the other entry points need
 * the grabber.
 */
#include "framework/global_shortcut.h"

#include "framework/hotkey.h"
#include "framework/ui_thread.h"

#include "base/verify.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace framework {

// A lost key is tried again this often, for so many times after its last chance.
constexpr auto retry_interval = std::chrono::seconds(2);
// At a two-second interval, 150 tries cover 300 seconds, the five minutes of retrying.
constexpr int retry_count = 150;

Result<Shortcut> parse_shortcut(std::string_view text)
{
    auto chord = TRY(parse_hotkey(text));
    return Shortcut { std::string(text), chord };
}

GlobalShortcutPlugin::GlobalShortcutPlugin(ShortcutHandler handler, LostShortcutsHandler on_lost)
    : m_handler(std::move(handler)), m_on_lost(std::move(on_lost))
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
    // Like unregister_all, this needs a grabber, so shutdown is only valid after initialize has
    // succeeded.
    unregister_all();
}

Result<> GlobalShortcutPlugin::register_shortcut(Shortcut const& shortcut)
{
    VERIFY(on_ui_thread() && m_grabber);
    // TRY returns before push_back, so a failed grab leaves m_registered unchanged.
    TRY(m_grabber->grab(shortcut.chord, shortcut.text));
    m_registered.push_back(shortcut);
    return {};
}

void GlobalShortcutPlugin::unregister_all()
{
    VERIFY(on_ui_thread() && m_grabber);
    m_grabber->ungrab_all();
    m_registered.clear();
    m_lost.clear();
    m_retry.stop();
    m_suspended = false;
    // m_lost is empty by now, so the lost handler hears an empty text once, and only if it had
    // last been told of a failure.
    report_lost();
}

void GlobalShortcutPlugin::suspend()
{
    if (!m_grabber || m_suspended)
        return;
    VERIFY(on_ui_thread());
    m_grabber->ungrab_all();
    m_retry.stop();
    m_suspended = true;
}

void GlobalShortcutPlugin::resume()
{
    if (!m_grabber || !m_suspended)
        return;
    VERIFY(on_ui_thread());
    m_suspended = false;
    // Every key is taken back like a lost one, after those lost before.
    for (auto& shortcut : std::exchange(m_registered, {}))
        m_lost.push_back({ std::move(shortcut), {} });
    retake_lost();
}

void GlobalShortcutPlugin::retake_lost()
{
    if (!m_grabber || m_suspended)
        return;
    VERIFY(on_ui_thread());
    take_lost_keys();
    if (m_lost.empty()) {
        m_retry.stop();
        return;
    }
    m_retry.start(retry_interval, [this, retries = retry_count]() mutable {
        take_lost_keys();
        // retries is this lambda's own copy, so each start begins again at 150. It drops only
        // while something is still lost, so the callback returns false once all keys are taken or
        // on its 150th call.
        return !m_lost.empty() && --retries > 0;
    });
}

void GlobalShortcutPlugin::take_lost_keys()
{
    std::vector<LostShortcut> still_lost;
    for (auto& lost : m_lost) {
        if (auto grabbed = m_grabber->grab(lost.shortcut.chord, lost.shortcut.text); grabbed)
            m_registered.push_back(std::move(lost.shortcut));
        else
            still_lost.push_back({ std::move(lost.shortcut), grabbed.error() });
    }
    // still_lost keeps the original order, so the shortcut report_lost reads stays first.
    m_lost = std::move(still_lost);
    report_lost();
}

void GlobalShortcutPlugin::report_lost()
{
    auto failure = m_lost.empty() ? std::string() : m_lost.front().failure;
    if (failure == m_reported_failure)
        return;
    m_reported_failure = failure;
    if (m_on_lost)
        m_on_lost(*m_app, failure);
}

void GlobalShortcutPlugin::key_event(platform::KeyChord const& chord, platform::KeyState state)
{
    auto found = std::ranges::find(m_registered, chord, &Shortcut::chord);
    if (found == m_registered.end())
        return;
    // A copy: the handler may unregister every shortcut, this one with them.
    auto shortcut = *found;
    // Any state other than Pressed is passed on as Released.
    m_handler(*m_app, shortcut,
              state == platform::KeyState::Pressed ? ShortcutState::Pressed
                                                   : ShortcutState::Released);
}

} // namespace framework
