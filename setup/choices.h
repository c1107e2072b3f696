#pragma once

#include "base/result.h"
#include "framework/json.h"

#include <string>

namespace quillmark_setup {

// The user's choices, exchanged with the setup page under the keys "install", "hotkey",
// "folder", "autostart", "telemetry".
struct Choices {
    std::string install; // folder the main program is installed into
    std::string hotkey;  // hotkey text, e.g. "Control+Shift+KeyS"
    std::string folder;  // screenshots folder
    bool autostart = false;
    bool telemetry = false;

    bool operator==(Choices const&) const = default;
};

// Reads the page's form of the choices: an object (keys in any order, others ignored, a missing
// "telemetry" reads as false), or an array of four or five elements in the key order above.
// Fails with the reader's text, e.g. "missing field `hotkey`", "invalid type: integer `5`,
// expected a string", "invalid length 3, expected struct Choices with 5 elements",
// "invalid length 6, expected fewer elements in array" or "invalid type: null, expected struct
// Choices".
Result<Choices> read_choices(framework::Json const& value);

// The object form, with all five keys.
framework::Json choices_json(Choices const& choices);

} // namespace quillmark_setup
