#pragma once

#include <string>
#include <string_view>

namespace test {

// The text as one word of shell text, whatever it holds (blanks, quotes, "$"): in single
// quotes, each of its own single quotes written as '\''.
std::string shell_word(std::string_view text);

} // namespace test
