#include "tests/support/shell_word.h"

namespace test {

// For example it's becomes 'it'\''s': close the quote, an escaped quote, then reopen.
std::string shell_word(std::string_view text)
{
    std::string word = "'";
    for (char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

} // namespace test
