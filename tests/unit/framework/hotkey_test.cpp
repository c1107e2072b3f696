/*
 * Tests parse_hotkey, which turns plus-separated modifiers followed by one key name into a
 * KeyChord: a Linux input key code plus modifier flags. Names match in any case, and repeated or
 * reordered modifiers give the same chord. In a text with a plus, spaces, tabs and no-break spaces
 * around each part are trimmed. A text of one part must be a key name exactly. Each failure names
 * its fault and the offending part in the error text.
 */
#include "framework/hotkey.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

using platform::KeyChord;
using platform::KeyModifiers;

namespace {

constexpr KeyModifiers none {};
constexpr KeyModifiers control { .control = true };
constexpr KeyModifiers control_shift { .control = true, .shift = true };
// All four modifier flags set, the chord that the Ctrl, Option, Command and Cmd spellings below
// must yield.
constexpr KeyModifiers all { .control = true, .alt = true, .shift = true, .super = true };

} // namespace

TEST(Hotkey, ParsesModifiersAndKeys)
{
    struct Case {
        std::string_view text;
        KeyChord chord;
    };
    // CommandOrControl, CmdOrCtrl and their mixes give control alone. Cmd gives super, and in the
    // lowercase row option and command together supply alt and super. Control twice still gives
    // plain control.
    Case const cases[] = {
        { "PrintScreen", { KEY_SYSRQ, none } },
        { "printscreen", { KEY_SYSRQ, none } },
        { "PageUp", { KEY_PAGEUP, none } },
        { "Control+Shift+KeyS", { KEY_S, control_shift } },
        { "ctrl+shift+s", { KEY_S, control_shift } },
        { "Control + KeyS", { KEY_S, control } },
        { " Control\t+\u00A0KeyS ", { KEY_S, control } },
        { "Shift+Control+KeyS", { KEY_S, control_shift } },
        { "Control+Control+KeyS", { KEY_S, control } },
        { "CommandOrControl+A", { KEY_A, control } },
        { "COMMANDORCTRL+a", { KEY_A, control } },
        { "CmdOrCtrl+KeyA", { KEY_A, control } },
        { "cmdorcontrol+KEYA", { KEY_A, control } },
        { "Control+Alt+Shift+Super+F5", { KEY_F5, all } },
        { "ctrl+option+shift+command+F5", { KEY_F5, all } },
        { "Ctrl+Alt+Shift+Cmd+F5", { KEY_F5, all } },
        { "Alt+Space", { KEY_SPACE, { .alt = true } } },
        { "Super+Escape", { KEY_ESC, { .super = true } } },
        { "Shift+Esc", { KEY_ESC, { .shift = true } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = framework::parse_hotkey(c.text);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(*parsed, c.chord);
    }
}

// Each name is parsed alone and after Shift, so it must resolve both as the whole text and as the
// last part.
TEST(Hotkey, KnowsEveryKeyName)
{
    struct Case {
        std::string_view name;
        unsigned code;
    };
    // Bare letters and digits resolve, as do their Key and Digit forms in any case, F1 to F24,
    // Numpad and Num forms, and punctuation by name or by character. PrintScreen maps to
    // KEY_SYSRQ, and Up, Down, Left and Right alias the Arrow names.
    constexpr Case cases[] = {
        { "KeyA", KEY_A },
        { "KeyQ", KEY_Q },
        { "KeyZ", KEY_Z },
        { "A", KEY_A },
        { "z", KEY_Z },
        { "keym", KEY_M },
        { "Digit0", KEY_0 },
        { "Digit1", KEY_1 },
        { "Digit9", KEY_9 },
        { "0", KEY_0 },
        { "5", KEY_5 },
        { "F1", KEY_F1 },
        { "F10", KEY_F10 },
        { "F11", KEY_F11 },
        { "F12", KEY_F12 },
        { "F13", KEY_F13 },
        { "f24", KEY_F24 },
        { "Numpad0", KEY_KP0 },
        { "Numpad1", KEY_KP1 },
        { "Numpad9", KEY_KP9 },
        { "Num0", KEY_KP0 },
        { "num7", KEY_KP7 },
        { "NumpadAdd", KEY_KPPLUS },
        { "NumpadPlus", KEY_KPPLUS },
        { "NumAdd", KEY_KPPLUS },
        { "NumPlus", KEY_KPPLUS },
        { "NumpadDecimal", KEY_KPDOT },
        { "NumDecimal", KEY_KPDOT },
        { "NumpadDivide", KEY_KPSLASH },
        { "NumDivide", KEY_KPSLASH },
        { "NumpadEnter", KEY_KPENTER },
        { "NumEnter", KEY_KPENTER },
        { "NumpadEqual", KEY_KPEQUAL },
        { "NumEqual", KEY_KPEQUAL },
        { "NumpadMultiply", KEY_KPASTERISK },
        { "NumMultiply", KEY_KPASTERISK },
        { "NumpadSubtract", KEY_KPMINUS },
        { "NumSubtract", KEY_KPMINUS },
        { "NumLock", KEY_NUMLOCK },
        { "PrintScreen", KEY_SYSRQ },
        { "PageUp", KEY_PAGEUP },
        { "PageDown", KEY_PAGEDOWN },
        { "Home", KEY_HOME },
        { "End", KEY_END },
        { "Insert", KEY_INSERT },
        { "Delete", KEY_DELETE },
        { "Escape", KEY_ESC },
        { "Esc", KEY_ESC },
        { "Tab", KEY_TAB },
        { "Enter", KEY_ENTER },
        { "Space", KEY_SPACE },
        { "Backspace", KEY_BACKSPACE },
        { "CapsLock", KEY_CAPSLOCK },
        { "ScrollLock", KEY_SCROLLLOCK },
        { "Pause", KEY_PAUSE },
        { "PauseBreak", KEY_PAUSE },
        { "ArrowUp", KEY_UP },
        { "ArrowDown", KEY_DOWN },
        { "ArrowLeft", KEY_LEFT },
        { "ArrowRight", KEY_RIGHT },
        { "Up", KEY_UP },
        { "Down", KEY_DOWN },
        { "Left", KEY_LEFT },
        { "Right", KEY_RIGHT },
        { "Backquote", KEY_GRAVE },
        { "Backslash", KEY_BACKSLASH },
        { "BracketLeft", KEY_LEFTBRACE },
        { "BracketRight", KEY_RIGHTBRACE },
        { "Comma", KEY_COMMA },
        { "Equal", KEY_EQUAL },
        { "Minus", KEY_MINUS },
        { "Period", KEY_DOT },
        { "Quote", KEY_APOSTROPHE },
        { "Semicolon", KEY_SEMICOLON },
        { "Slash", KEY_SLASH },
        { "`", KEY_GRAVE },
        { "-", KEY_MINUS },
        { "=", KEY_EQUAL },
        { "[", KEY_LEFTBRACE },
        { "]", KEY_RIGHTBRACE },
        { "\\", KEY_BACKSLASH },
        { ";", KEY_SEMICOLON },
        { "'", KEY_APOSTROPHE },
        { ",", KEY_COMMA },
        { ".", KEY_DOT },
        { "/", KEY_SLASH },
        { "AudioVolumeUp", KEY_VOLUMEUP },
        { "VolumeUp", KEY_VOLUMEUP },
        { "AudioVolumeDown", KEY_VOLUMEDOWN },
        { "VolumeDown", KEY_VOLUMEDOWN },
        { "AudioVolumeMute", KEY_MUTE },
        { "VolumeMute", KEY_MUTE },
        { "MediaPlay", KEY_PLAYCD },
        { "MediaPause", KEY_PAUSECD },
        { "MediaPlayPause", KEY_PLAYPAUSE },
        { "MediaStop", KEY_STOPCD },
        { "MediaTrackNext", KEY_NEXTSONG },
        { "MediaTrackPrevious", KEY_PREVIOUSSONG },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto alone = framework::parse_hotkey(c.name);
        ASSERT_TRUE(alone) << alone.error();
        EXPECT_EQ(*alone, (KeyChord { c.code, none }));
        auto with_modifier = framework::parse_hotkey("Shift+" + std::string(c.name));
        ASSERT_TRUE(with_modifier) << with_modifier.error();
        EXPECT_EQ(*with_modifier, (KeyChord { c.code, { .shift = true } }));
    }
}

TEST(Hotkey, RefusesMalformedTextsNamingTheFault)
{
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // A single part with surrounding space is an unknown key, and so is a lone modifier, since one
    // part is read as the key. F0, F25 and zero-padded F05 are refused, so F numbers run 1 to 24
    // with no leading zero. Any part after the key is reported as following it, even one that
    // names nothing. A part that is empty or only whitespace, at either end or between pluses, is
    // an empty part. The empty-part check comes before the after-key check, as KeyS+ shows.
    constexpr Case cases[] = {
        { "", "The hotkey text is empty" },
        { " PrintScreen", "Hotkey \" PrintScreen\" names an unknown key \" PrintScreen\"" },
        { "PrintScreen ", "Hotkey \"PrintScreen \" names an unknown key \"PrintScreen \"" },
        { "Control", "Hotkey \"Control\" names an unknown key \"Control\"" },
        { "IntlBackslash", "Hotkey \"IntlBackslash\" names an unknown key \"IntlBackslash\"" },
        { "ContextMenu", "Hotkey \"ContextMenu\" names an unknown key \"ContextMenu\"" },
        { "Control+NumpadComma",
          "Hotkey \"Control+NumpadComma\" names an unknown key \"NumpadComma\"" },
        { "F0", "Hotkey \"F0\" names an unknown key \"F0\"" },
        { "F25", "Hotkey \"F25\" names an unknown key \"F25\"" },
        { "F05", "Hotkey \"F05\" names an unknown key \"F05\"" },
        { "KeyAB", "Hotkey \"KeyAB\" names an unknown key \"KeyAB\"" },
        { "Digit10", "Hotkey \"Digit10\" names an unknown key \"Digit10\"" },
        { "Numpad", "Hotkey \"Numpad\" names an unknown key \"Numpad\"" },
        { "Key", "Hotkey \"Key\" names an unknown key \"Key\"" },
        { "Ü", "Hotkey \"Ü\" names an unknown key \"Ü\"" },
        { "KeyS+Control", "Hotkey \"KeyS+Control\" has \"Control\" after its key \"KeyS\"" },
        { "Control+KeyS+KeyA", "Hotkey \"Control+KeyS+KeyA\" has \"KeyA\" after its key \"KeyS\"" },
        { "Control+KeyS+Bogus",
          "Hotkey \"Control+KeyS+Bogus\" has \"Bogus\" after its key \"KeyS\"" },
        { "Control+Shift", "Hotkey \"Control+Shift\" has no key, only modifiers" },
        { "Control++KeyS", "Hotkey \"Control++KeyS\" has an empty part" },
        { "+KeyS", "Hotkey \"+KeyS\" has an empty part" },
        { "Control+", "Hotkey \"Control+\" has an empty part" },
        { "Control+ +KeyS", "Hotkey \"Control+ +KeyS\" has an empty part" },
        { "+", "Hotkey \"+\" has an empty part" },
        { "KeyS+", "Hotkey \"KeyS+\" has an empty part" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = framework::parse_hotkey(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), c.error);
    }
}
