#pragma once

#include <cstdint>
#include <span>

namespace installer::wizard {

// The language dialog, "Installer Language", with its one choice "Русский". Whether the user
// went on with OK (closing the dialog or Cancel ends the run). icon_png is the product icon,
// shown beside the text.
bool choose_language(std::span<std::uint8_t const> icon_png);

} // namespace installer::wizard
