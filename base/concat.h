#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Joins texts into one, sized once. Use it where a text starts with a literal followed by a
// string made on the spot (`"\"" + std::string(text)`): g++ 12 at -O3 inlines that operator+ into
// an insert at the front of the new string, which it then reports as a -Wrestrict overlap that
// cannot happen.
inline std::string concat(std::initializer_list<std::string_view> pieces)
{
    std::size_t length = 0;
    for (auto piece : pieces)
        length += piece.size();
    std::string text;
    text.reserve(length);
    for (auto piece : pieces)
        text += piece;
    return text;
}
