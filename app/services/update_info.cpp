#include "app/services/update_info.h"

#include <nlohmann/json.hpp>

namespace quillmark::services {

static constexpr std::size_t notes_length = 300;

// The longest prefix of UTF-8 text that holds at most count scalar values.
static std::string first_characters(std::string const& text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts_character && characters++ == count)
            return text.substr(0, i);
    }
    return text;
}

UpdateInfo make_update_info(framework::updater::Release const& release)
{
    return { release.version, first_characters(release.notes.value_or(""), notes_length) };
}

std::string update_info_to_json(UpdateInfo const& info)
{
    // An ordered object keeps "version" before "notes".
    nlohmann::ordered_json object { { "version", info.version }, { "notes", info.notes } };
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace quillmark::services
