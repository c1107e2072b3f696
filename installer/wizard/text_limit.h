#pragma once

#include <string>
#include <string_view>

namespace installer::wizard {

// The longest value a page hands on from a field or list: 1024 characters.
constexpr std::size_t page_value_limit = 1024;

// The text cut after page_value_limit characters (UTF-8 sequences are kept whole).
std::string up_to_page_value_limit(std::string_view text);

} // namespace installer::wizard
