/*
 * Defines the default settings record, the folders and Run command line tied to it, and its JSON
 * text. settings_to_json writes each string through json_string_literal and each flag as a bare
 * literal, which gives the fixed six-line layout of settings.json.
 */
#include "app/settings.h"

#include "base/concat.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/unicode.h"

namespace quillmark {

std::string run_command_line(std::string_view program_path)
{
    return concat({ "\"", program_path, "\" --tray" });
}

Settings default_settings()
{
    // Documents is tried first, then Profile. With neither, the base is empty and the joins give a
    // relative Quillmark/Screenshots.
    auto base = platform::known_folder(platform::KnownFolder::Documents);
    if (!base)
        base = platform::known_folder(platform::KnownFolder::Profile);
    auto folder = platform::join_path(
        platform::join_path(platform::to_utf8_lossy(base.value_or("")), "Quillmark"),
        "Screenshots");
    return { "PrintScreen", folder, false, false };
}

std::string settings_dir()
{
    auto base = platform::known_folder(platform::KnownFolder::LocalAppData);
    return platform::join_path(base.value_or("."), "Quillmark");
}

std::string json_string_literal(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            // The cast keeps the bytes of multi-byte UTF-8 (0x80 and above, negative as char) out
            // of this branch, so they are copied as they are.
            if (static_cast<unsigned char>(c) < 0x20) {
                constexpr char digits[] = "0123456789abcdef";
                out += "\\u00";
                out += digits[(c >> 4) & 15];
                out += digits[c & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string settings_to_json(Settings const& settings)
{
    auto flag = [](bool value) { return value ? "true" : "false"; };
    return "{\n  \"hotkey\": " + json_string_literal(settings.hotkey) +
           ",\n  \"folder\": " + json_string_literal(settings.folder) +
           ",\n  \"autostart\": " + flag(settings.autostart) +
           ",\n  \"telemetry\": " + flag(settings.telemetry) + "\n}";
}

} // namespace quillmark
