/*
 * Settles the installation identifier from a file in the settings folder: text that is UTF-8 and a
 * UUID once trimmed is kept, and anything else, an unreadable file included, gives a new random
 * one.
 */
#include "app/services/installation_id.h"

#include "app/services/uuid.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/unicode.h"

namespace quillmark::services {

static constexpr char file_name[] = "installation-id";

std::optional<std::string> accepted_installation_id(std::string_view file_text)
{
    if (!platform::is_valid_utf8(file_text))
        return std::nullopt;
    auto trimmed = platform::trim_white_space(file_text);
    if (!is_uuid_text(trimmed))
        return std::nullopt;
    return std::string(trimmed);
}

Result<std::string> settle_installation_id(std::string const& settings_dir)
{
    auto path = platform::join_path(settings_dir, file_name);
    std::optional<std::string> identifier;
    if (auto text = platform::read_text_file(path))
        identifier = accepted_installation_id(*text);
    if (!identifier)
        identifier = TRY(new_uuid_v4());

    // The identifier is written back even when it was read intact, so an unwritable folder fails
    // the settle and a damaged file is replaced.
    auto written = platform::create_folder_all(settings_dir);
    if (written)
        written = platform::write_file(path, *identifier);
    if (!written)
        return fail("Cannot write the installation identifier to " + path + ": " + written.error());
    return *identifier;
}

} // namespace quillmark::services
