#pragma once

#include <string>

namespace e2e {

// Whether another program could take the key (an X keysym name, "Print") with exactly these
// modifiers (an X modifier mask, 0 for none) as a global hotkey now: it grabs and releases it
// at once. False while a program holds it.
bool is_key_free(std::string const& keysym, unsigned modifiers = 0);

} // namespace e2e
