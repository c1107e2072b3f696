#pragma once

#include <algorithm>
#include <string_view>

// Case rules of names in file formats, protocols and key texts: only A–Z fold, whatever the
// locale says.
constexpr char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, {}, ascii_lower, ascii_lower);
}
