// Feeds arbitrary bytes to the settings record reader. A record it accepts must survive the
// settings file's own writer and reader unchanged.
#include "app/settings_reader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<char const*>(data), size);
    auto read = quillmark::read_settings_text(text);
    if (read) {
        auto again = quillmark::read_settings_text(quillmark::settings_to_json(*read));
        if (!again || *again != *read)
            std::abort();
    }
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /* allow_exceptions */ false);
    if (!value.is_discarded())
        (void)quillmark::read_settings_value(value);
    return 0;
}
