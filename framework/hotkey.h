#pragma once

#include "base/result.h"
#include "platform/key_grab.h"

#include <string>
#include <string_view>

namespace framework {

// Parses a hotkey text such as "Control+Shift+KeyS", "ctrl + alt + F5" or "PrintScreen" into the
// physical key (a Linux evdev code, so the hotkey means the same key under every keyboard
// layout; the X key code is the evdev code + 8) and the modifiers to hold with it.
//
// A text without "+" is one key name, taken whole (no trimming). Otherwise the text is split at
// every "+" and each part trimmed of white space. Parts compare ignoring ASCII case. Modifiers
// ("Control"/"Ctrl"/"CommandOrControl"/"CommandOrCtrl"/"CmdOrCtrl"/"CmdOrControl", "Alt"/
// "Option", "Shift", "Super"/"Command"/"Cmd") may repeat and come in any order; exactly one key
// follows them, last. Key names: "KeyA".."KeyZ" and "A".."Z", "Digit0".."Digit9" and "0".."9",
// "F1".."F24", "Numpad0".."Numpad9" and "Num0".."Num9", the keypad operators, navigation and
// editing keys, arrows, punctuation by name or as the character, volume and media keys.
//
// Failure texts (English):
//   "The hotkey text is empty"
//   "Hotkey \"<text>\" has an empty part"
//   "Hotkey \"<text>\" has \"<part>\" after its key \"<key>\""
//   "Hotkey \"<text>\" has no key, only modifiers"
//   "Hotkey \"<text>\" names an unknown key \"<key>\""
Result<platform::KeyChord> parse_hotkey(std::string_view text);

} // namespace framework
