#pragma once

#include <cstdint>
#include <ostream>

namespace test {

// A colour of 8 bits a channel, as tests compare pixels.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(Rgb const&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, Rgb colour)
{
    return out << "rgb(" << int(colour.red) << ", " << int(colour.green) << ", " << int(colour.blue)
               << ")";
}

} // namespace test
