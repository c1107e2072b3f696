#pragma once

#include "base/result.h"
// Complete: move_only_function in g++ 12 needs the types of its parameters.
#include "framework/app.h"
#include "framework/plugin.h"
#include "platform/key_grab.h"
#include "platform/repeating_timer.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

// A hotkey as the program wrote it, with the physical key it names.
struct Shortcut {
    std::string text;
    platform::KeyChord chord;
};

enum class ShortcutState { Pressed, Released };

// Called on the UI thread for every press and release of a registered shortcut. Holding a
// shortcut down gives one Pressed.
using ShortcutHandler =
    std::move_only_function<void(App& app, Shortcut const& shortcut, ShortcutState state)>;

// Called on the UI thread when the shortcuts that are registered but have lost their key to
// another program change: with the grab's failure text of the first of them, or an empty text
// once none is left (each taken again, or all unregistered). It must not call the plug-in.
using LostShortcutsHandler = std::move_only_function<void(App& app, std::string const& failure)>;

// Parses a hotkey text (the rules of parse_hotkey). Fails with the parser's text.
Result<Shortcut> parse_shortcut(std::string_view text);

// The plug-in "global-shortcut": system-wide hotkeys without auto-repeat and one handler for
// all of them. Used on the UI thread only.
class GlobalShortcutPlugin final : public Plugin {
  public:
    explicit GlobalShortcutPlugin(ShortcutHandler handler, LostShortcutsHandler on_lost = {});
    ~GlobalShortcutPlugin() override;

    std::string_view name() const override { return "global-shortcut"; }
    // Fails with "Global hotkeys need an X11 display" when there is no X11 display.
    Result<> initialize(App& app) override;
    void shutdown(App& app) override;

    // Registers the shortcut system-wide and remembers it. Fails with the grab's text:
    //   "HotKey already registered: <text>" (another program holds it, or this one already does)
    //   "HotKey has no key code: <text>"
    //   "HotKey could not be registered: <text> (X error <code>)"
    // Nothing is registered after a failure.
    Result<> register_shortcut(Shortcut const& shortcut);

    // Unregisters every shortcut registered so far, lost ones included.
    void unregister_all();

    // Lets go of the keys of every registered shortcut for a while, keeping the list, so that
    // they reach the focused window as ordinary key presses. resume() takes them again. A
    // shortcut whose key another program took meanwhile stays registered, lost: the lost
    // handler hears of it, and it is taken again once the key is free, by retake_lost(), by the
    // next resume() and by a retry every two seconds for five minutes after either. Both do
    // nothing when already done, and nothing before initialize().
    void suspend();
    void resume();

    // Tries to take the keys of the lost shortcuts again now; does nothing while suspended.
    void retake_lost();

  private:
    struct LostShortcut {
        Shortcut shortcut;
        std::string failure;
    };

    void key_event(platform::KeyChord const& chord, platform::KeyState state);
    // Grabs each lost shortcut's key; a shortcut that gets it is registered again.
    void take_lost_keys();
    // Tells the lost handler when the first lost shortcut's failure changed.
    void report_lost();

    ShortcutHandler m_handler;
    LostShortcutsHandler m_on_lost;
    App* m_app = nullptr;
    std::unique_ptr<platform::KeyGrabber> m_grabber;
    std::vector<Shortcut> m_registered;
    std::vector<LostShortcut> m_lost;
    std::string m_reported_failure;
    platform::RepeatingTimer m_retry;
    bool m_suspended = false;
};

} // namespace framework
