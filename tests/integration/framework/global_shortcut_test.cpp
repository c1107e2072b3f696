/*
 * Tests the global shortcut plug-in against a real X display: the fixture registers shortcuts,
 * xdotool sends the keys, and the plug-in's two callbacks record each delivery and each report
 * about a lost key. Each test drives the plug-in only through register_shortcut, unregister_all,
 * suspend, resume and retake_lost, then compares what the callbacks recorded. Events reach the
 * callbacks only while test::iterate_until runs the main loop, so each check of a delivery follows
 * a wait for it. A second X client, test::OtherClient, shows from outside whether the plug-in
 * holds a key's grab.
 */
#include "framework/global_shortcut.h"

#include "framework/ui_thread.h"
#include "tests/integration/platform/main_loop.h"
#include "tests/integration/platform/other_client.h"
#include "tests/integration/platform/press_counter.h"
#include "tests/integration/platform/xdotool.h"
#include "tests/unit/app/fake_app.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <gdk/gdkx.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <string>
#include <vector>

namespace {

using framework::GlobalShortcutPlugin;
using framework::ShortcutState;

// Bounds every wait on the main loop, so a missing event fails an assertion instead of hanging the
// test.
constexpr auto wait_limit = std::chrono::seconds(10);

// One call of the delivery handler; the app pointer shows the handler got the fixture's own fake
// app.
struct Delivered {
    framework::App* app;
    std::string text;
    ShortcutState state;
    bool operator==(Delivered const&) const = default;
};

class GlobalShortcut : public testing::Test {
  protected:
    void SetUp() override
    {
        // GTK must be up and this thread marked as the UI thread before the plug-in is made and
        // initialized.
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        framework::mark_ui_thread();
        m_app.add_plugin(std::make_unique<GlobalShortcutPlugin>(
            [this](framework::App& app, framework::Shortcut const& shortcut, ShortcutState state) {
                m_delivered.push_back({ &app, shortcut.text, state });
                // Lets a test call unregister_all from inside the handler, during the delivery of
                // a press.
                if (m_unregister_on_press)
                    plugin().unregister_all();
            },
            [this](framework::App&, std::string const& failure) {
                // Reports about keys the plug-in could not take back; the tests expect a later
                // report once such a key is held again or forgotten.
                m_lost_reports.push_back(failure);
            }));
        auto initialized = plugin().initialize(m_app);
        ASSERT_TRUE(initialized.has_value()) << initialized.error();
    }

    GlobalShortcutPlugin& plugin() { return m_app.plugin<GlobalShortcutPlugin>(); }

    // An ASSERT here returns only from this helper, so a failed parse or registration still lets
    // the calling test go on, already marked as failed.
    void register_text(std::string_view text)
    {
        auto shortcut = framework::parse_shortcut(text);
        ASSERT_TRUE(shortcut.has_value()) << shortcut.error();
        auto registered = plugin().register_shortcut(*shortcut);
        ASSERT_TRUE(registered.has_value()) << registered.error();
    }

    // At least count, so deliveries beyond those awaited do not make the wait fail.
    void wait_for_deliveries(std::size_t count)
    {
        ASSERT_TRUE(test::iterate_until([&] { return m_delivered.size() >= count; }, wait_limit))
            << "expected " << count << " deliveries, got " << m_delivered.size();
    }

    // Whether another program could take Ctrl+Shift+S now; it lets go at once.
    static bool is_free_for_another_client()
    {
        test::OtherClient other;
        // A return of 0 means the other client's grab succeeded, so the plug-in did not hold the
        // key.
        return other.grab(s_key(), ControlMask | ShiftMask) == 0;
    }

    static unsigned s_key()
    {
        // Grabs are made on keycodes, so the keysym is mapped through the display's current
        // keyboard map.
        return XKeysymToKeycode(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), XK_s);
    }

    test::FakeApp m_app;
    std::vector<Delivered> m_delivered;
    std::vector<std::string> m_lost_reports;
    bool m_unregister_on_press = false;
};

} // namespace

TEST_F(GlobalShortcut, PressAndReleaseReachTheHandlerWithTheShortcutAsWritten)
{
    // Each xdotool "key" gives a press and a release, so two keys give four deliveries, in the
    // order sent; each text is the one registered ("PrintScreen"), not xdotool's key name
    // ("Print").
    register_text("PrintScreen");
    register_text("ctrl+shift+s");
    test::xdotool({ "key", "ctrl+shift+s" });
    test::xdotool({ "key", "Print" });
    wait_for_deliveries(4);
    EXPECT_EQ(m_delivered,
              (std::vector<Delivered> { { &m_app, "ctrl+shift+s", ShortcutState::Pressed },
                                        { &m_app, "ctrl+shift+s", ShortcutState::Released },
                                        { &m_app, "PrintScreen", ShortcutState::Pressed },
                                        { &m_app, "PrintScreen", ShortcutState::Released } }));
}

TEST_F(GlobalShortcut, SecondRegistrationOfTheSameKeyIsRefused)
{
    register_text("Control+Shift+KeyS");
    // A second spelling of the same key is refused, and the error names that second spelling.
    auto again = framework::parse_shortcut("ctrl+shift+s");
    ASSERT_TRUE(again.has_value());
    auto refused = plugin().register_shortcut(*again);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "HotKey already registered: ctrl+shift+s");
}

TEST_F(GlobalShortcut, UnregisterAllFreesTheKeysForRegisteringAgain)
{
    register_text("PrintScreen");
    register_text("Control+Shift+KeyS");
    plugin().unregister_all();
    register_text("PrintScreen");
    register_text("Control+Shift+KeyS");
    test::xdotool({ "key", "Print" });
    // Two deliveries are the press and release of Print; only the press is compared.
    wait_for_deliveries(2);
    EXPECT_EQ(m_delivered[0], (Delivered { &m_app, "PrintScreen", ShortcutState::Pressed }));
}

TEST_F(GlobalShortcut, HandlerMayUnregisterEverythingOnAPress)
{
    m_unregister_on_press = true;
    register_text("F7");
    test::xdotool({ "key", "F7" });
    wait_for_deliveries(1);
    EXPECT_EQ(m_delivered[0], (Delivered { &m_app, "F7", ShortcutState::Pressed }));
    // The key is free again: it can be registered anew and works.
    m_unregister_on_press = false;
    register_text("F7");
    test::xdotool({ "key", "F7" });
    // Three in all: the first press, then the second press and its release. The first press's
    // release is not delivered, since the handler had already unregistered the key, so entry 1 is
    // a press.
    wait_for_deliveries(3);
    EXPECT_EQ(m_delivered[1], (Delivered { &m_app, "F7", ShortcutState::Pressed }));
}

TEST(GlobalShortcutHold, HoldingTheShortcutGivesOnePress)
{
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    framework::mark_ui_thread();
    // Before the plug-in's own filter, to see the repeats that it swallows.
    test::PressCounter counter(KEY_F7 + 8);
    test::FakeApp app;
    std::vector<ShortcutState> states;
    app.add_plugin(std::make_unique<GlobalShortcutPlugin>(
        [&](framework::App&, framework::Shortcut const&, ShortcutState state) {
            states.push_back(state);
        }));
    auto& plugin = app.plugin<GlobalShortcutPlugin>();
    ASSERT_TRUE(plugin.initialize(app).has_value());
    ASSERT_TRUE(plugin.register_shortcut(framework::parse_shortcut("F7").value()).has_value());

    // A short repeat delay, so that the server repeats the held key soon.
    XkbSetAutoRepeatRate(gdk_x11_display_get_xdisplay(gdk_display_get_default()), XkbUseCoreKbd, 20,
                         20);
    test::xdotool({ "keydown", "F7" });
    // Four presses seen by the counter are the real press and at least three repeats.
    ASSERT_TRUE(test::iterate_until([&] { return counter.presses() >= 4; }, wait_limit))
        << "the server did not repeat the held key";
    test::xdotool({ "keyup", "F7" });
    ASSERT_TRUE(test::iterate_until([&] { return states.size() >= 2; }, wait_limit));
    // However many repeats came, the handler sees exactly one press and one release.
    EXPECT_EQ(states,
              (std::vector<ShortcutState> { ShortcutState::Pressed, ShortcutState::Released }));
}

TEST_F(GlobalShortcut, SuspendedShortcutsLetGoOfTheirKeysUntilResumed)
{
    register_text("Control+Shift+KeyS");
    EXPECT_FALSE(is_free_for_another_client());

    // Two suspends and then two resumes; the key is free after both suspends and held again after
    // both resumes.
    plugin().suspend();
    plugin().suspend();
    EXPECT_TRUE(is_free_for_another_client());
    test::xdotool({ "key", "ctrl+shift+s" });
    EXPECT_TRUE(m_delivered.empty());

    plugin().resume();
    plugin().resume();
    EXPECT_FALSE(is_free_for_another_client());
    test::xdotool({ "key", "ctrl+shift+s" });
    wait_for_deliveries(2);
    EXPECT_EQ(m_delivered[0], (Delivered { &m_app, "Control+Shift+KeyS", ShortcutState::Pressed }));
    // No other client took the key, so resuming reported nothing.
    EXPECT_TRUE(m_lost_reports.empty());
}

TEST_F(GlobalShortcut, AKeyTakenWhileSuspendedIsReportedAndTakenBackOnceFree)
{
    struct Case {
        char const* name;
        bool retake_at_once;
    };
    // The same scenario twice: once the key is taken back without any call, within wait_limit, and
    // once retake_lost is called at once.
    for (auto c : { Case { "by the periodic retry", false }, Case { "by retake_lost", true } }) {
        SCOPED_TRACE(c.name);
        m_lost_reports.clear();
        register_text("Control+Shift+KeyS");
        plugin().suspend();
        test::OtherClient other;
        // Taken by another client while suspended, so resume cannot grab the key again and reports
        // it with the registration error.
        ASSERT_EQ(other.grab(s_key(), ControlMask | ShiftMask), 0);
        plugin().resume();
        EXPECT_EQ(m_lost_reports,
                  (std::vector<std::string> { "HotKey already registered: Control+Shift+KeyS" }));
        // Still held elsewhere: nothing new to report.
        plugin().retake_lost();
        EXPECT_EQ(m_lost_reports.size(), 1u);

        other.ungrab(s_key(), ControlMask | ShiftMask);
        if (c.retake_at_once)
            plugin().retake_lost();
        // The second report comes once the plug-in holds the key again.
        ASSERT_TRUE(test::iterate_until([&] { return m_lost_reports.size() == 2; }, wait_limit))
            << "the key was not taken back";
        EXPECT_EQ(m_lost_reports.back(), "");
        EXPECT_FALSE(is_free_for_another_client());
        m_delivered.clear();
        test::xdotool({ "key", "ctrl+shift+s" });
        wait_for_deliveries(2);
        EXPECT_EQ(m_delivered[0],
                  (Delivered { &m_app, "Control+Shift+KeyS", ShortcutState::Pressed }));
        // Clears the registration so that the next case's register_text is not refused as a
        // duplicate.
        plugin().unregister_all();
    }
}

TEST_F(GlobalShortcut, UnregisteringEverythingForgetsALostKey)
{
    register_text("Control+Shift+KeyS");
    plugin().suspend();
    test::OtherClient other;
    ASSERT_EQ(other.grab(s_key(), ControlMask | ShiftMask), 0);
    plugin().resume();
    ASSERT_EQ(m_lost_reports.size(), 1u);

    plugin().unregister_all();
    // unregister_all adds a report for the lost key, and after it retake_lost takes nothing back:
    // the key stays free and the count stays at 2.
    EXPECT_EQ(m_lost_reports.back(), "");
    other.ungrab(s_key(), ControlMask | ShiftMask);
    plugin().retake_lost();
    EXPECT_TRUE(is_free_for_another_client());
    EXPECT_EQ(m_lost_reports.size(), 2u);
}
