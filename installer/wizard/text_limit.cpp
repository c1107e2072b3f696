#include "installer/wizard/text_limit.h"

namespace installer::wizard {

std::string up_to_page_value_limit(std::string_view text)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every byte but a continuation byte starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80 &&
            characters++ == page_value_limit)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

} // namespace installer::wizard
