/*
 * Implements global hotkeys with XGrabKey on the root window of GDK's X11 display. X11KeyGrabber
 * keeps one RootKeyGrab per chord, each grabbing its key under every Caps Lock and Num Lock
 * combination and ungrabbing when destroyed. A GDK filter on the root window sees the grabbed key
 * events, matches them against the grabs and turns them into one Pressed and one Released per
 * hold. grab and ungrab_all check that they run on the thread that created the grabber.
 */
#include "platform/key_grab.h"

#include "base/verify.h"
#include "platform/internal/owner_thread.h"

#include <gdk/gdkx.h>

#include <X11/XKBlib.h>

#include <string>
#include <vector>

namespace platform {

namespace {

std::string already_registered_text(std::string_view name)
{
    return "HotKey already registered: " + std::string(name);
}

// The Caps Lock and Num Lock states a grab must also cover to work whichever is on.
constexpr unsigned lock_variants[] = { 0, LockMask, Mod2Mask, LockMask | Mod2Mask };
// Only these four modifier bits are compared when matching, so lock and other modifier states
// never stop a press from matching.
constexpr unsigned chord_mask = ControlMask | Mod1Mask | ShiftMask | Mod4Mask;

unsigned x_modifier_mask(KeyModifiers modifiers)
{
    return (modifiers.control ? ControlMask : 0) | (modifiers.alt ? Mod1Mask : 0) |
           (modifiers.shift ? ShiftMask : 0) | (modifiers.super ? Mod4Mask : 0);
}

// One chord grabbed on the root window in all its lock variants, released at the end.
class RootKeyGrab {
  public:
    RootKeyGrab(GdkDisplay* display, KeyChord chord, unsigned keycode)
        : m_display(display), m_chord(chord), m_keycode(keycode),
          m_mask(x_modifier_mask(chord.modifiers))
    {
    }
    // A moved-from grab has a null display and releases nothing, so each grab is released exactly
    // once.
    ~RootKeyGrab()
    {
        if (m_display != nullptr)
            ungrab();
    }
    // Moving lets the vector relocate grabs without ungrabbing them.
    RootKeyGrab(RootKeyGrab&& other) noexcept
        : m_display(std::exchange(other.m_display, nullptr)), m_chord(other.m_chord),
          m_keycode(other.m_keycode), m_mask(other.m_mask), m_held(other.m_held)
    {
    }
    RootKeyGrab& operator=(RootKeyGrab&&) = delete;
    RootKeyGrab(RootKeyGrab const&) = delete;

    // Returns the X error code, 0 when every variant was granted.
    int grab()
    {
        // The error trap collects the asynchronous errors of all four XGrabKey calls; popping it
        // syncs and returns the first error code, BadAccess when another client holds any variant.
        gdk_x11_display_error_trap_push(m_display);
        for (auto variant : lock_variants)
            XGrabKey(xdisplay(), static_cast<int>(m_keycode), m_mask | variant, root(), False,
                     GrabModeAsync, GrabModeAsync);
        return gdk_x11_display_error_trap_pop(m_display);
    }

    KeyChord const& chord() const { return m_chord; }
    bool matches_press(XKeyEvent const& event) const
    {
        // The modifiers must equal the chord's exactly: Ctrl+Shift+K does not match a Ctrl+K
        // chord.
        return event.keycode == m_keycode && (event.state & chord_mask) == m_mask;
    }
    // The release is matched by key alone: modifiers may be let go first.
    bool matches_release(XKeyEvent const& event) const
    {
        return m_held && event.keycode == m_keycode;
    }
    bool is_held() const { return m_held; }
    void set_held(bool held) { m_held = held; }

  private:
    Display* xdisplay() const { return gdk_x11_display_get_xdisplay(m_display); }
    Window root() const { return DefaultRootWindow(xdisplay()); }
    void ungrab()
    {
        gdk_x11_display_error_trap_push(m_display);
        for (auto variant : lock_variants)
            XUngrabKey(xdisplay(), static_cast<int>(m_keycode), m_mask | variant, root());
        // Synced, so that the key is free for other programs once this returns.
        XSync(xdisplay(), False);
        gdk_x11_display_error_trap_pop_ignored(m_display);
    }

    GdkDisplay* m_display;
    KeyChord m_chord;
    unsigned m_keycode;
    unsigned m_mask;
    bool m_held = false;
};

class X11KeyGrabber final : public KeyGrabber {
  public:
    X11KeyGrabber(GdkDisplay* display, KeyCallback on_key)
        : m_display(display), m_root(gdk_get_default_root_window()), m_on_key(std::move(on_key))
    {
        // Without it a held key repeats as release and press pairs, which no held flag can tell
        // from real presses.
        Bool supported = False;
        // Whether the server supports detectable auto-repeat is not checked.
        XkbSetDetectableAutoRepeat(gdk_x11_display_get_xdisplay(m_display), True, &supported);
        gdk_window_add_filter(m_root, &X11KeyGrabber::filter, this);
    }
    ~X11KeyGrabber() override { gdk_window_remove_filter(m_root, &X11KeyGrabber::filter, this); }

    Result<> grab(KeyChord chord, std::string_view name) override
    {
        VERIFY(m_owner.is_current());
        // The same chord twice is refused before X is asked, with the text another program's grab
        // would give.
        for (auto const& existing : m_grabs) {
            if (existing.chord() == chord)
                return fail(already_registered_text(name));
        }
        int min_keycode = 0, max_keycode = 0;
        XDisplayKeycodes(gdk_x11_display_get_xdisplay(m_display), &min_keycode, &max_keycode);
        // X keycodes under evdev are the kernel codes plus 8: KEY_A, 30, becomes keycode 38.
        auto keycode = chord.evdev_code + 8;
        if (keycode < static_cast<unsigned>(min_keycode) ||
            keycode > static_cast<unsigned>(max_keycode))
            return fail("HotKey has no key code: " + std::string(name));

        // When grab fails, this object is destroyed on return, which ungrabs any variants that
        // were granted.
        RootKeyGrab grab(m_display, chord, keycode);
        if (auto error = grab.grab(); error != 0) {
            if (error == BadAccess)
                return fail(already_registered_text(name));
            return fail("HotKey could not be registered: " + std::string(name) + " (X error " +
                        std::to_string(error) + ")");
        }
        m_grabs.push_back(std::move(grab));
        return {};
    }

    void ungrab_all() override
    {
        VERIFY(m_owner.is_current());
        // Destroying each RootKeyGrab ungrabs all its variants and syncs.
        m_grabs.clear();
    }

  private:
    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer self)
    {
        auto const& event = *static_cast<XEvent*>(native);
        if (event.type != KeyPress && event.type != KeyRelease)
            return GDK_FILTER_CONTINUE;
        return static_cast<X11KeyGrabber*>(self)->handle(event.xkey);
    }

    GdkFilterReturn handle(XKeyEvent const& event)
    {
        // The first matching grab takes the event. Presses while held come from auto-repeat and
        // are swallowed, so the callback sees one Pressed per hold.
        for (auto& grab : m_grabs) {
            if (event.type == KeyPress && grab.matches_press(event)) {
                if (grab.is_held())
                    return GDK_FILTER_REMOVE;
                grab.set_held(true);
                deliver(grab.chord(), KeyState::Pressed);
                return GDK_FILTER_REMOVE;
            }
            if (event.type == KeyRelease && grab.matches_release(event)) {
                grab.set_held(false);
                deliver(grab.chord(), KeyState::Released);
                return GDK_FILTER_REMOVE;
            }
        }
        return GDK_FILTER_CONTINUE;
    }

    // The callback may change the grabs, so it gets a copy and nothing runs after it.
    void deliver(KeyChord chord, KeyState state) { m_on_key(chord, state); }

    internal::OwnerThread m_owner;
    GdkDisplay* m_display;
    GdkWindow* m_root;
    KeyCallback m_on_key;
    std::vector<RootKeyGrab> m_grabs;
};

} // namespace

// Only an X11 GdkDisplay can be grabbed on; the grabber uses the default display.
Result<std::unique_ptr<KeyGrabber>> KeyGrabber::create(KeyCallback on_key)
{
    auto* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return fail("Global hotkeys need an X11 display");
    return std::unique_ptr<KeyGrabber>(new X11KeyGrabber(display, std::move(on_key)));
}

} // namespace platform
