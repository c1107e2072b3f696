/*
 * Turns hotkey text into a KeyChord. parse_hotkey splits the text at "+", apply_modifier sets a
 * flag for each part that names a modifier, and key_code resolves the single key part to an evdev
 * code. key_code tries the named table first, then bare letters and digits, then the "Key",
 * "Digit", "Numpad"/"Num" and "F" prefixes. Each of these resolves through a fixed code array
 * indexed by the character or number. Every lookup ignores ASCII case and uses no state, so the
 * result depends on the text alone.
 */
#include "framework/hotkey.h"

#include "base/ascii.h"
#include "base/concat.h"
#include "platform/unicode.h"

#include <array>
#include <linux/input-event-codes.h>
#include <optional>

namespace framework {

namespace {

struct KeyName {
    std::string_view name;
    unsigned code;
};

// The named keys; letters, digits, function and keypad digit keys are computed below.
constexpr KeyName named_keys[] = {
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
    // The Print Screen key of PC keyboards reports KEY_SYSRQ (X's "Print"), not KEY_PRINT.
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

// Evdev codes follow the keyboard's rows, not the alphabet.
constexpr std::array<unsigned, 26> letter_keys = { KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G,
                                                   KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M, KEY_N,
                                                   KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U,
                                                   KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z };
constexpr std::array<unsigned, 10> digit_keys = { KEY_0, KEY_1, KEY_2, KEY_3, KEY_4,
                                                  KEY_5, KEY_6, KEY_7, KEY_8, KEY_9 };
constexpr std::array<unsigned, 10> keypad_digit_keys = { KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3,
                                                         KEY_KP4, KEY_KP5, KEY_KP6, KEY_KP7,
                                                         KEY_KP8, KEY_KP9 };
// Indexed by the number minus one: "F12" reads entry 11, KEY_F12.
constexpr std::array<unsigned, 24> function_keys = { KEY_F1,  KEY_F2,  KEY_F3,  KEY_F4,  KEY_F5,
                                                     KEY_F6,  KEY_F7,  KEY_F8,  KEY_F9,  KEY_F10,
                                                     KEY_F11, KEY_F12, KEY_F13, KEY_F14, KEY_F15,
                                                     KEY_F16, KEY_F17, KEY_F18, KEY_F19, KEY_F20,
                                                     KEY_F21, KEY_F22, KEY_F23, KEY_F24 };

// Only ASCII a to z are raised; every other byte, non-ASCII ones included, comes back unchanged,
// so letter() rejects it.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The rest of name after a case-insensitive prefix, or nothing.
std::optional<std::string_view> after_prefix(std::string_view name, std::string_view prefix)
{
    // The size check stops substr from cutting a shorter name, so "Ke" does not count as having
    // the prefix "Key". A name equal to the prefix yields an empty rest.
    if (name.size() < prefix.size() || !equal_ignoring_ascii_case(name.substr(0, prefix.size()), prefix))
        return std::nullopt;
    return name.substr(prefix.size());
}

// A decimal number without sign or leading zero, from first to last.
std::optional<unsigned> number_in(std::string_view digits, unsigned first, unsigned last)
{
    // At most two digits and no leading zero, so "F05" and "F100" fail before any number is built.
    // "F0" and "F25" are parsed and then refused by the range check.
    if (digits.empty() || digits.size() > 2 || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    unsigned number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number < first || number > last)
        return std::nullopt;
    return number;
}

std::optional<unsigned> letter(std::string_view text)
{
    // "q" and "Q" both pass, since upper('q') is 'Q'; 'Q' - 'A' is 16, which indexes KEY_Q in
    // letter_keys.
    if (text.size() != 1 || upper(text[0]) < 'A' || upper(text[0]) > 'Z')
        return std::nullopt;
    return letter_keys[static_cast<std::size_t>(upper(text[0]) - 'A')];
}

std::optional<unsigned> digit(std::string_view text)
{
    if (text.size() != 1 || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    return digit_keys[static_cast<std::size_t>(text[0] - '0')];
}

// The named table is searched first, so "NumLock" is found there before the "Num" prefix is tried.
// A single "F" is taken as the letter key before the "F" prefix could see an empty number.
std::optional<unsigned> key_code(std::string_view name)
{
    for (auto const& key : named_keys) {
        if (equal_ignoring_ascii_case(name, key.name))
            return key.code;
    }
    if (auto code = letter(name))
        return code;
    if (auto code = digit(name))
        return code;
    // A name with the "Key" prefix is decided here: "KeyF1" fails outright instead of falling
    // through to the function keys.
    if (auto rest = after_prefix(name, "Key"))
        return letter(*rest);
    if (auto rest = after_prefix(name, "Digit"))
        return digit(*rest);
    // Either prefix must leave exactly one digit: "num3" gives KEY_KP3, while "Num12" and "Numpad"
    // alone match neither.
    for (std::string_view prefix : { "Numpad", "Num" }) {
        if (auto rest = after_prefix(name, prefix); rest && digit(*rest))
            return keypad_digit_keys[static_cast<std::size_t>((*rest)[0] - '0')];
    }
    if (auto rest = after_prefix(name, "F")) {
        if (auto number = number_in(*rest, 1, 24))
            return function_keys[*number - 1];
    }
    return std::nullopt;
}

// Sets the modifier a part names; false when the part is not a modifier.
bool apply_modifier(std::string_view part, platform::KeyModifiers& modifiers)
{
    // Compares the whole part with each name, ignoring ASCII case, so "cmdorctrl" matches but
    // "Ctl" does not.
    auto is_any = [&](std::initializer_list<std::string_view> names) {
        for (auto name : names) {
            if (equal_ignoring_ascii_case(part, name))
                return true;
        }
        return false;
    };
    // Every Control alias sets the same flag, so "Ctrl+Control+A" holds a single Control.
    if (is_any({ "CONTROL", "CTRL", "COMMANDORCONTROL", "COMMANDORCTRL", "CMDORCTRL",
                 "CMDORCONTROL" }))
        modifiers.control = true;
    else if (is_any({ "ALT", "OPTION" }))
        modifiers.alt = true;
    else if (is_any({ "SHIFT" }))
        modifiers.shift = true;
    else if (is_any({ "SUPER", "COMMAND", "CMD" }))
        modifiers.super = true;
    else
        return false;
    return true;
}

std::string quoted(std::string_view text)
{
    return concat({ "\"", text, "\"" });
}

std::unexpected<std::string> unknown_key(std::string_view text, std::string_view key)
{
    return fail("Hotkey " + quoted(text) + " names an unknown key " + quoted(key));
}

} // namespace

Result<platform::KeyChord> parse_hotkey(std::string_view text)
{
    if (text.empty())
        return fail("The hotkey text is empty");
    // Without "+", the whole text is one key name and is not trimmed. "A" works, " A" is an
    // unknown key, and a lone "Ctrl" reports an unknown key rather than "only modifiers".
    if (text.find('+') == std::string_view::npos) {
        auto code = key_code(text);
        if (!code)
            return unknown_key(text, text);
        return platform::KeyChord { *code, {} };
    }

    platform::KeyChord chord;
    std::optional<std::string_view> key;
    std::string_view rest = text;
    while (true) {
        auto plus = rest.find('+');
        auto part = platform::trim_white_space(rest.substr(0, plus));
        // An empty part comes from a doubled or trailing "+", so "Ctrl++" and "Ctrl+" fail here,
        // and "+" can never be the key.
        if (part.empty())
            return fail("Hotkey " + quoted(text) + " has an empty part");
        // Any part after the key fails, modifiers included: "A+Ctrl" is refused once "Ctrl" is
        // read. The empty check comes first, so "A+ " reports an empty part instead.
        if (key)
            return fail("Hotkey " + quoted(text) + " has " + quoted(part) + " after its key " +
                        quoted(*key));
        // Each part is tried as a modifier before it is tried as a key. For "ctrl + alt + F5", the
        // first two parts set flags and "F5" becomes KEY_F5.
        if (!apply_modifier(part, chord.modifiers)) {
            auto code = key_code(part);
            if (!code)
                return unknown_key(text, part);
            chord.evdev_code = *code;
            key = part;
        }
        if (plus == std::string_view::npos)
            break;
        rest.remove_prefix(plus + 1);
    }
    // Reached when every part was a modifier, as in "Ctrl+Shift".
    if (!key)
        return fail("Hotkey " + quoted(text) + " has no key, only modifiers");
    return chord;
}

} // namespace framework
