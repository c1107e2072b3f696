#pragma once

#include "base/result.h"

#include <functional>
#include <memory>
#include <string_view>

namespace platform {

struct KeyModifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool super = false;

    bool operator==(KeyModifiers const&) const = default;
};

// A physical key, as a Linux input event code (KEY_* of linux/input-event-codes.h), with the
// modifiers that must be held with it.
struct KeyChord {
    unsigned evdev_code = 0;
    KeyModifiers modifiers;

    bool operator==(KeyChord const&) const = default;
};

enum class KeyState { Pressed, Released };

using KeyCallback = std::move_only_function<void(KeyChord const&, KeyState)>;

// System-wide hotkeys on the display's root window. Holding a grabbed chord gives one Pressed,
// and letting its key go one Released, whatever the modifiers do meanwhile; Caps Lock and Num
// Lock do not matter. Created, used and destroyed on the UI thread, where the callback runs.
// Destroying it releases every grab.
class KeyGrabber {
  public:
    // Fails with "Global hotkeys need an X11 display" when GDK has no X11 display open.
    static Result<std::unique_ptr<KeyGrabber>> create(KeyCallback on_key);
    virtual ~KeyGrabber() = default;

    // Grabs the chord; name (the hotkey's text) only goes into the failure texts:
    //   "HotKey already registered: <name>" (another program holds it, or we already do)
    //   "HotKey has no key code: <name>" (the display has no such key)
    //   "HotKey could not be registered: <name> (X error <code>)"
    virtual Result<> grab(KeyChord chord, std::string_view name) = 0;

    // Releases every grab made so far.
    virtual void ungrab_all() = 0;
};

} // namespace platform
