/*
 * Tests how the program registers its configured global hotkey together with the fixed
 * Control+Shift+KeyS combination through the real shortcut plug-in, and checks every grab from a
 * separate X client (`m_other`) that sees the program's grabs as held. Each test reads the result
 * through the `shortcut_status` page command, which answers with an empty string when nothing
 * failed. The tests also show how the `listen_key` command, `hide_settings` and opening the
 * settings window release and retake those grabs. Each case clears the plug-in's registrations
 * with `unregister_all` before the next one, because the fixed combination would otherwise still
 * be held.
 */
#include "app/hotkey.h"

#include "app/settings_window.h"
#include "tests/integration/app/program_with_shortcuts.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using app_test::ProgramWithShortcuts;
using quillmark::State;

// Appended only to status texts about a failed start-up or a lost hotkey; errors returned by
// `register_hotkey` or `listen_key` end without it.
constexpr auto available_button = ". Доступна кнопка «Сделать скриншот».";

class Hotkey : public ProgramWithShortcuts {
  protected:
    // Makes the record live without registering anything, so each test calls
    // `register_startup_hotkeys` itself afterwards.
    void start_with_hotkey(std::string hotkey)
    {
        auto settings = quillmark::default_settings();
        settings.hotkey = std::move(hotkey);
        start_with(settings);
    }

    // Runs a page command of this file and gives its answer.
    std::shared_ptr<test::CallOutcome> call(void (*body)(framework::Invocation&), std::string name,
                                            framework::Json payload)
    {
        auto outcome = std::make_shared<test::CallOutcome>();
        auto invocation = test::make_call(app(), std::move(name), std::move(payload), outcome);
        body(invocation);
        // Commands run through this helper must answer before they return; a status asked before
        // start-up registration stays unanswered, so that test builds its call by hand.
        EXPECT_TRUE(outcome->answered);
        return outcome;
    }

    std::string status_text()
    {
        auto answer =
            call(quillmark::shortcut_status_command, "shortcut_status", framework::Json::object());
        EXPECT_TRUE(answer->ok);
        return answer->value.get<std::string>();
    }
};

} // namespace

// The default record's hotkey is PrintScreen, so a clean start holds both keys and leaves the
// status empty.
TEST_F(Hotkey, StartUpRegistersTheConfiguredHotkeyAndTheFixedCombination)
{
    quillmark::register_startup_hotkeys(app());
    EXPECT_TRUE(m_other.is_held("PrintScreen"));
    EXPECT_TRUE(m_other.is_held("Control+Shift+KeyS"));
    EXPECT_EQ(status_text(), "");
}

TEST_F(Hotkey, StartUpWithTheHotkeyHeldElsewhereKeepsTheFixedCombinationAndSaysWhy)
{
    // Taking PrintScreen first makes the program's registration fail; the plug-in's own error is
    // wrapped between the prefix and `available_button`.
    ASSERT_TRUE(m_other.grab("PrintScreen"));
    quillmark::register_startup_hotkeys(app());
    EXPECT_EQ(status_text(), "Клавиша занята другой программой: HotKey already registered: "
                             "PrintScreen. Доступна кнопка «Сделать скриншот».");
    EXPECT_TRUE(m_other.is_held("Control+Shift+KeyS"));
}

TEST_F(Hotkey, TheStatusAskedForBeforeTheStartUpRegistrationIsItsOutcome)
{
    ASSERT_TRUE(m_other.grab("PrintScreen"));
    auto outcome = std::make_shared<test::CallOutcome>();
    auto invocation = test::make_call(app(), "shortcut_status", framework::Json::object(), outcome);
    // Until start-up registration has run, the status command holds its answer, and
    // `register_startup_hotkeys` delivers it.
    quillmark::shortcut_status_command(invocation);
    EXPECT_FALSE(outcome->answered);

    quillmark::register_startup_hotkeys(app());
    ASSERT_TRUE(outcome->answered);
    EXPECT_TRUE(outcome->ok);
    EXPECT_EQ(outcome->value, "Клавиша занята другой программой: HotKey already registered: "
                              "PrintScreen. Доступна кнопка «Сделать скриншот».");
}

TEST_F(Hotkey, StartUpWithAnUnacceptedTextFallsBackToTheFixedCombination)
{
    // Each text is rejected by `parse_hotkey`, and the expected status embeds the parser's own
    // message for it; even an empty text still leaves the fixed combination registered.
    for (std::string text : { "", " PrintScreen", "KeyS+Control", "Control+Shift", "IntlBackslash",
                              "Control++KeyS" }) {
        SCOPED_TRACE(text);
        start_with_hotkey(text);
        quillmark::register_startup_hotkeys(app());
        EXPECT_EQ(status_text(), "Неподдерживаемая клавиша: " +
                                     framework::parse_hotkey(text).error() + available_button);
        EXPECT_TRUE(m_other.is_held("Control+Shift+KeyS"));
        // Clears this round's grabs so the next round starts with nothing held.
        app().plugin<framework::GlobalShortcutPlugin>().unregister_all();
    }
}

TEST_F(Hotkey, AcceptedSpellingsAreRegisteredWithTheFixedCombination)
{
    struct Case {
        std::string text;
        std::string same_as;
    };
    // Each case pairs a spelling with the canonical form that the X client grabs; case, spaces
    // around plus and the ctrl/s aliases all parse.
    Case const cases[] = { { "printscreen", "PrintScreen" },
                           { "Control + KeyS", "Control+KeyS" },
                           { "Control+Shift+KeyS", "Control+Shift+KeyS" },
                           // Names the fixed combination: its second registration fails unseen.
                           { "ctrl+shift+s", "Control+Shift+KeyS" } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        // Unlike start-up registration, this returns the failure rather than putting it in the
        // status text.
        auto registered = quillmark::register_hotkey(app(), c.text);
        EXPECT_TRUE(registered.has_value()) << registered.error();
        EXPECT_TRUE(m_other.is_held(c.same_as));
        EXPECT_TRUE(m_other.is_held("Control+Shift+KeyS"));
        app().plugin<framework::GlobalShortcutPlugin>().unregister_all();
    }
}

TEST_F(Hotkey, RegisteringATextThatDoesNotParseRegistersNothing)
{
    // A text that fails to parse stops everything, including the fixed combination, and its error
    // has no `available_button` suffix.
    auto registered = quillmark::register_hotkey(app(), "Control+Shift");
    ASSERT_FALSE(registered.has_value());
    EXPECT_EQ(registered.error(),
              "Неподдерживаемая клавиша: " + framework::parse_hotkey("Control+Shift").error());
    EXPECT_FALSE(m_other.is_held("Control+Shift+KeyS"));
}

TEST_F(Hotkey, RegisteringAHeldHotkeyRegistersNothing)
{
    ASSERT_TRUE(m_other.grab("F9"));
    // A hotkey held elsewhere also fails before the fixed combination is taken.
    auto registered = quillmark::register_hotkey(app(), "F9");
    ASSERT_FALSE(registered.has_value());
    EXPECT_EQ(registered.error(),
              "Клавиша занята другой программой: HotKey already registered: F9");
    EXPECT_FALSE(m_other.is_held("Control+Shift+KeyS"));
}

TEST_F(Hotkey, AHotkeyTakenWhileLetGoSaysSoUntilOpeningTheSettingsTakesItBack)
{
    struct Case {
        char const* name;
        std::string configured;
        std::string taken;
        std::string status_after;
    };
    std::string const unsupported =
        "Неподдерживаемая клавиша: " + framework::parse_hotkey("Bogus").error() + available_button;
    Case const cases[] = {
        { "the configured hotkey", "PrintScreen", "PrintScreen", "" },
        { "the fixed combination after a start-up failure", "Bogus", "Control+Shift+KeyS",
          unsupported },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        start_with_hotkey(c.configured);
        quillmark::register_startup_hotkeys(app());
        auto& shortcuts = app().plugin<framework::GlobalShortcutPlugin>();
        // Suspending releases the program's grabs, so the other client can take a key that
        // `resume` then fails to regrab.
        shortcuts.suspend();
        // Held in an optional so that `reset` closes this connection, and the X server drops its
        // grab.
        std::optional<app_test::OtherXClient> other(std::in_place);
        ASSERT_TRUE(other->grab(c.taken));
        shortcuts.resume();
        auto const lost =
            "Клавиша занята другой программой: HotKey already registered: " + c.taken +
            available_button;
        // The lost key is reported both through the status command and as a `shortcut-status`
        // event carrying the same text.
        EXPECT_EQ(status_text(), lost);
        auto events = app().events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().event, "shortcut-status");
        EXPECT_EQ(events.back().payload, lost);

        other.reset();
        // Opening the settings window retakes the freed key. The status goes back to empty, or,
        // after a start-up failure, to that failure's text.
        quillmark::open_settings_window(app());
        EXPECT_EQ(status_text(), c.status_after);
        EXPECT_TRUE(m_other.is_held(c.taken));
        events = app().events();
        // The status event comes just before `settings-opened`; the earlier lost-key event
        // guarantees at least two entries.
        EXPECT_EQ(events[events.size() - 2].event, "shortcut-status");
        EXPECT_EQ(events[events.size() - 2].payload, c.status_after);
        EXPECT_EQ(events.back().event, "settings-opened");
        shortcuts.unregister_all();
    }
}

TEST_F(Hotkey, ListeningSuspendsBothHotkeysUntilItEnds)
{
    quillmark::register_startup_hotkeys(app());
    // Enabling listening releases both grabs and answers null.
    auto started = call(quillmark::listen_key_command, "listen_key", { { "enabled", true } });
    EXPECT_TRUE(started->ok);
    EXPECT_TRUE(started->value.is_null());
    EXPECT_TRUE(state().listening.is_set());
    EXPECT_FALSE(m_other.is_held("PrintScreen"));
    EXPECT_FALSE(m_other.is_held("Control+Shift+KeyS"));

    auto ended = call(quillmark::listen_key_command, "listen_key", { { "enabled", false } });
    EXPECT_TRUE(ended->ok);
    EXPECT_TRUE(ended->value.is_null());
    EXPECT_FALSE(state().listening.is_set());
    EXPECT_TRUE(m_other.is_held("PrintScreen"));
    EXPECT_TRUE(m_other.is_held("Control+Shift+KeyS"));
}

TEST_F(Hotkey, ListenKeyWithABadArgumentChangesNothing)
{
    quillmark::register_startup_hotkeys(app());
    struct Case {
        framework::Json payload;
        std::string error;
    };
    // A missing argument and a string where a boolean is needed are both refused with
    // framework-made texts, and neither changes any state.
    Case const cases[] = {
        { framework::Json::object(), framework::missing_argument_text("listen_key", "enabled") },
        { { { "enabled", "true" } },
          framework::invalid_argument_text("listen_key", "enabled",
                                           "type must be boolean, but is string") },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.payload.dump());
        auto answer = call(quillmark::listen_key_command, "listen_key", c.payload);
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->value, c.error);
        EXPECT_FALSE(state().listening.is_set());
        EXPECT_TRUE(m_other.is_held("PrintScreen"));
        EXPECT_TRUE(m_other.is_held("Control+Shift+KeyS"));
    }
}

TEST_F(Hotkey, AfterAStartUpFailureEndingListeningLeavesNoHotkey)
{
    ASSERT_TRUE(m_other.grab("PrintScreen"));
    quillmark::register_startup_hotkeys(app());
    ASSERT_TRUE(m_other.is_held("Control+Shift+KeyS"));

    // Ending listening retries the configured hotkey; when it is still held, the answer is the
    // bare error and the fixed combination is released as well.
    auto ended = call(quillmark::listen_key_command, "listen_key", { { "enabled", false } });
    EXPECT_FALSE(ended->ok);
    EXPECT_EQ(ended->value,
              "Клавиша занята другой программой: HotKey already registered: PrintScreen");
    EXPECT_FALSE(m_other.is_held("Control+Shift+KeyS"));
    EXPECT_FALSE(state().listening.is_set());
}

TEST_F(Hotkey, HidingTheSettingsWindowEndsListeningSilently)
{
    struct Case {
        char const* name;
        bool held_elsewhere;
        bool fixed_held_after;
    };
    for (auto c : { Case { "configured hotkey free", false, true },
                    Case { "configured hotkey held elsewhere", true, false } }) {
        SCOPED_TRACE(c.name);
        // A client separate from `m_other`, destroyed at the end of each round, so its grab lasts
        // only for that round.
        app_test::OtherXClient holder;
        if (c.held_elsewhere) {
            ASSERT_TRUE(holder.grab("PrintScreen"));
        }
        (void)quillmark::set_key_listening(app(), true);
        // The window is shown first so that hiding it has a visible effect.
        app().fake_window("main").show();

        auto answer =
            call(quillmark::hide_settings_command, "hide_settings", framework::Json::object());
        // The answer is ok even when the hotkey cannot be retaken; only `fixed_held_after` shows
        // the difference.
        EXPECT_TRUE(answer->ok);
        EXPECT_TRUE(answer->value.is_null());
        EXPECT_FALSE(app().fake_window("main").is_visible());
        EXPECT_FALSE(state().listening.is_set());
        EXPECT_EQ(m_other.is_held("Control+Shift+KeyS"), c.fixed_held_after);
        app().plugin<framework::GlobalShortcutPlugin>().unregister_all();
    }
}
