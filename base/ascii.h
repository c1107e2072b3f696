#pragma once

#include <algorithm>
#include <string_view>

// Text rules of file formats, protocols and key texts, which are ASCII whatever the locale says.

// Only A–Z fold.
constexpr char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, {}, ascii_lower, ascii_lower);
}

// The text without the given blanks at either end.
constexpr std::string_view trim_ascii(std::string_view text, std::string_view blanks = " \t\r\n")
{
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
