/*
 * Checks that KeyGrabber grabs key chords on the X server and reports each press and release to
 * its callback. Keys are sent with xdotool. The callback appends to m_events only while the main
 * loop iterates, so every wait goes through test::iterate_until. OtherClient is a second X
 * connection that holds grabs, which lets the tests provoke conflicts and see what ungrab_all
 * leaves free. KEY_ codes are Linux input codes, and X key codes are those codes plus 8.
 */
#include "platform/key_grab.h"

#include "tests/integration/platform/main_loop.h"
#include "tests/integration/platform/other_client.h"
#include "tests/integration/platform/press_counter.h"
#include "tests/integration/platform/xdotool.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <gdk/gdkx.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <linux/input-event-codes.h>

#include <string>
#include <vector>

namespace {

// The longest any single wait for events may take.
constexpr auto wait_limit = std::chrono::seconds(10);

using platform::KeyChord;
using platform::KeyState;

constexpr KeyChord control_shift_s { KEY_S, { .control = true, .shift = true } };

// The defaulted == lets EXPECT_EQ compare whole events and whole sequences of events.
struct KeyEvent {
    KeyChord chord;
    KeyState state;
    bool operator==(KeyEvent const&) const = default;
};

class KeyGrab : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        // The grabber is created before any test grabs a chord. Every test in the fixture starts
        // with an empty m_events.
        auto grabber = platform::KeyGrabber::create([this](KeyChord const& chord, KeyState state) {
            m_events.push_back({ chord, state });
        });
        ASSERT_TRUE(grabber.has_value()) << grabber.error();
        m_grabber = std::move(*grabber);
    }

    // Waits for at least `count` events in total, not for `count` new ones.
    void wait_for_events(std::size_t count)
    {
        ASSERT_TRUE(test::iterate_until([&] { return m_events.size() >= count; }, wait_limit))
            << "expected " << count << " key events, got " << m_events.size();
    }

    std::unique_ptr<platform::KeyGrabber> m_grabber;
    std::vector<KeyEvent> m_events;
};

} // namespace

TEST_F(KeyGrab, PressAndReleaseReachTheCallback)
{
    ASSERT_TRUE(m_grabber->grab(control_shift_s, "Control+Shift+KeyS").has_value());
    test::xdotool({ "keydown", "ctrl+shift+s" });
    wait_for_events(1);
    EXPECT_EQ(m_events[0], (KeyEvent { control_shift_s, KeyState::Pressed }));
    test::xdotool({ "keyup", "ctrl+shift+s" });
    wait_for_events(2);
    EXPECT_EQ(m_events[1], (KeyEvent { control_shift_s, KeyState::Released }));
}

// Has no fixture because the press counter must exist before the grabber and must be given the X
// key code of S, which is KEY_S + 8.
TEST(KeyGrabHold, HoldingTheKeyGivesOnePress)
{
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    test::PressCounter counter(KEY_S + 8);
    std::vector<KeyEvent> events;
    auto grabber = platform::KeyGrabber::create([&](KeyChord const& chord, KeyState state) {
        events.push_back({ chord, state });
    });
    ASSERT_TRUE(grabber.has_value()) << grabber.error();
    ASSERT_TRUE((*grabber)->grab(control_shift_s, "Control+Shift+KeyS").has_value());

    // A short repeat delay, so that the server repeats the held key soon.
    XkbSetAutoRepeatRate(gdk_x11_display_get_xdisplay(gdk_display_get_default()), XkbUseCoreKbd, 20,
                         20);
    test::xdotool({ "keydown", "ctrl+shift+s" });
    // At least four presses seen by the counter prove that the server really did repeat the key.
    ASSERT_TRUE(test::iterate_until([&] { return counter.presses() >= 4; }, wait_limit))
        << "the server did not repeat the held key";
    test::xdotool({ "keyup", "ctrl+shift+s" });
    ASSERT_TRUE(test::iterate_until([&] { return events.size() >= 2; }, wait_limit));
    // Although the key was pressed several times over, exactly one Pressed and one Released are
    // reported.
    EXPECT_EQ(events, (std::vector<KeyEvent> { { control_shift_s, KeyState::Pressed },
                                               { control_shift_s, KeyState::Released } }));
}

TEST_F(KeyGrab, ReleaseCountsWhenModifiersGoFirst)
{
    ASSERT_TRUE(m_grabber->grab(control_shift_s, "Control+Shift+KeyS").has_value());
    test::xdotool({ "keydown", "ctrl+shift+s" });
    // The modifiers are released before S. The release of S must still count as the chord's
    // release.
    test::xdotool({ "keyup", "ctrl", "shift" });
    test::xdotool({ "keyup", "s" });
    wait_for_events(2);
    EXPECT_EQ(m_events[1].state, KeyState::Released);
}

TEST_F(KeyGrab, WorksWithCapsLockAndNumLockOn)
{
    ASSERT_TRUE(m_grabber->grab(control_shift_s, "Control+Shift+KeyS").has_value());
    std::vector<std::string> const cases[] = { { "Caps_Lock" },
                                               { "Num_Lock" },
                                               { "Caps_Lock", "Num_Lock" } };
    std::size_t expected = 0;
    for (auto const& locks : cases) {
        SCOPED_TRACE(locks.size() == 2 ? "both" : locks[0]);
        // Each lock key is tapped once to turn it on, and tapped again below to turn it off, so
        // the next case starts with no lock on. `expected` grows by one press and one release per
        // case: 2, then 4, then 6.
        for (auto const& lock : locks)
            test::xdotool({ "key", lock });
        test::xdotool({ "key", "ctrl+shift+s" });
        expected += 2;
        wait_for_events(expected);
        for (auto const& lock : locks)
            test::xdotool({ "key", lock });
    }
}

TEST_F(KeyGrab, OtherModifiersDoNotTrigger)
{
    ASSERT_TRUE(m_grabber->grab(control_shift_s, "Control+Shift+KeyS").has_value());
    test::xdotool({ "key", "ctrl+s" });
    test::xdotool({ "key", "ctrl+alt+shift+s" });
    test::xdotool({ "key", "s" });
    test::xdotool({ "key", "ctrl+shift+s" });
    // Events arrive in order, so the pair of the last chord proves the others gave nothing.
    wait_for_events(2);
    EXPECT_EQ(m_events, (std::vector<KeyEvent> { { control_shift_s, KeyState::Pressed },
                                                 { control_shift_s, KeyState::Released } }));
}

TEST_F(KeyGrab, TwoChordsAreToldApart)
{
    KeyChord const print { KEY_SYSRQ, {} };
    ASSERT_TRUE(m_grabber->grab(control_shift_s, "Control+Shift+KeyS").has_value());
    ASSERT_TRUE(m_grabber->grab(print, "PrintScreen").has_value());
    test::xdotool({ "key", "Print" });
    test::xdotool({ "key", "ctrl+shift+s" });
    wait_for_events(4);
    EXPECT_EQ(m_events[0], (KeyEvent { print, KeyState::Pressed }));
    EXPECT_EQ(m_events[2], (KeyEvent { control_shift_s, KeyState::Pressed }));
}

TEST_F(KeyGrab, KeyHeldByAnotherClientIsAlreadyRegistered)
{
    test::OtherClient other;
    // A return of 0 means the other client got the grab on Control+Shift, so our grab of the same
    // chord must then fail.
    ASSERT_EQ(other.grab(KEY_S + 8, ControlMask | ShiftMask), 0);
    auto grabbed = m_grabber->grab(control_shift_s, "Control+Shift+KeyS");
    ASSERT_FALSE(grabbed.has_value());
    EXPECT_EQ(grabbed.error(), "HotKey already registered: Control+Shift+KeyS");
}

TEST_F(KeyGrab, SecondGrabOfTheSameChordIsAlreadyRegistered)
{
    ASSERT_TRUE(m_grabber->grab(control_shift_s, "Control+Shift+KeyS").has_value());
    auto again = m_grabber->grab(control_shift_s, "ctrl+shift+s");
    ASSERT_FALSE(again.has_value());
    // The error names the chord as given in the failing call, not as it was first registered.
    EXPECT_EQ(again.error(), "HotKey already registered: ctrl+shift+s");
}

TEST_F(KeyGrab, KeyWithoutKeyCodeIsRefused)
{
    // Code 400 maps to X key code 408, which is above the X maximum of 255, so it has no key code.
    auto grabbed = m_grabber->grab({ 400, {} }, "Far");
    ASSERT_FALSE(grabbed.has_value());
    EXPECT_EQ(grabbed.error(), "HotKey has no key code: Far");
}

TEST_F(KeyGrab, UngrabAllFreesEveryVariant)
{
    ASSERT_TRUE(m_grabber->grab(control_shift_s, "Control+Shift+KeyS").has_value());
    test::OtherClient other;
    // The other client's grab with Mod2 added (Num Lock) fails while ours is held. That shows the
    // grabber also grabbed the lock variants.
    ASSERT_NE(other.grab(KEY_S + 8, ControlMask | ShiftMask | Mod2Mask), 0);
    m_grabber->ungrab_all();
    // Covers no lock, Caps Lock (LockMask), Num Lock (Mod2Mask) and both together. Each must be
    // free after ungrab_all.
    for (unsigned lock :
         { 0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask) }) {
        SCOPED_TRACE(lock);
        EXPECT_EQ(other.grab(KEY_S + 8, ControlMask | ShiftMask | lock), 0);
    }
    // The grabber can still take new chords after ungrab_all.
    EXPECT_TRUE(m_grabber->grab({ KEY_P, { .super = true } }, "Super+KeyP").has_value());
}
