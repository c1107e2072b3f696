#include "app/services/installation_id.h"

#include "app/services/uuid.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace quillmark::services {

static constexpr char file_name[] = "installation-id";

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// The scalar value starting at text[at], or none when the bytes there are not well-formed UTF-8.
static std::optional<Decoded> decode_at(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80)
        return Decoded { lead, 1 };
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size())
        return std::nullopt;
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    static constexpr char32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return Decoded { value, length };
}

// The characters with the Unicode White_Space property.
static bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text without leading and trailing white space, or none when it is not UTF-8.
static std::optional<std::string_view> trimmed_utf8(std::string_view text)
{
    std::size_t first = text.size();
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        auto decoded = decode_at(text, at);
        if (!decoded)
            return std::nullopt;
        if (!is_white_space(decoded->code_point)) {
            first = std::min(first, at);
            end = at + decoded->length;
        }
        at += decoded->length;
    }
    if (first >= end)
        return std::string_view();
    return text.substr(first, end - first);
}

std::optional<std::string> accepted_installation_id(std::string_view file_text)
{
    auto trimmed = trimmed_utf8(file_text);
    if (!trimmed || !is_uuid_text(*trimmed))
        return std::nullopt;
    return std::string(*trimmed);
}

static std::optional<std::string> read_file(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    if (in.bad())
        return std::nullopt;
    return text;
}

Result<std::string> settle_installation_id(std::filesystem::path const& settings_dir)
{
    auto path = settings_dir / file_name;
    std::optional<std::string> identifier;
    if (auto text = read_file(path))
        identifier = accepted_installation_id(*text);
    if (!identifier)
        identifier = TRY(new_uuid_v4());

    std::error_code error;
    std::filesystem::create_directories(settings_dir, error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << *identifier;
    out.close();
    if (error || !out)
        return fail("Cannot write the installation identifier to " + path.string());
    return *identifier;
}

}
