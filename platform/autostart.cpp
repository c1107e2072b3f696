#include "platform/autostart.h"

#include "base/concat.h"
#include "base/split.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <glib.h>

namespace platform {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::string desktop_string_value(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

std::string exec_word(std::string_view word)
{
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    bool needs_quotes = word.empty() || word.find_first_of(reserved) != std::string_view::npos;
    for (char c : word) {
        if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        out += c;
        if (c == '%')
            out += '%';
    }
    return needs_quotes ? "\"" + out + "\"" : out;
}

std::optional<std::string> autostart_folder()
{
    auto config = known_folder(KnownFolder::Config);
    if (!config)
        return std::nullopt;
    return join_path(*config, "autostart");
}

// The "autostart" folders of $XDG_CONFIG_DIRS, most important first: its absolute entries, or
// /etc/xdg when it names none.
std::vector<std::string> system_autostart_folders()
{
    char const* variable = std::getenv("XDG_CONFIG_DIRS");
    std::vector<std::string> folders;
    for (auto folder : split_records(variable == nullptr ? "" : variable, ':'))
        if (is_absolute_path(folder))
            folders.push_back(join_path(std::string(folder), "autostart"));
    if (folders.empty())
        folders.push_back("/etc/xdg/autostart");
    return folders;
}

std::string entry_file_name(std::string_view name)
{
    std::string file;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-') {
            file += c;
        } else {
            constexpr char digits[] = "0123456789ABCDEF";
            file += '%';
            file += digits[byte >> 4];
            file += digits[byte & 15];
        }
    }
    return file + ".desktop";
}

// Whether a desktop entry's boolean key holds "false" or "true" (as GLib reads it); nothing when
// the key is missing or holds something else.
std::optional<bool> entry_flag(GKeyFile* entry, char const* key)
{
    g_autoptr(GError) error = nullptr;
    gboolean value = g_key_file_get_boolean(entry, G_KEY_FILE_DESKTOP_GROUP, key, &error);
    if (error != nullptr)
        return std::nullopt;
    return value != FALSE;
}

// What the session makes of an entry file that is there: started unless it does not read as a
// desktop entry, is deleted (Hidden=true) or is switched off (X-GNOME-Autostart-enabled=false).
bool entry_starts(std::string const& content)
{
    g_autoptr(GKeyFile) entry = g_key_file_new();
    if (!g_key_file_load_from_data(entry, content.data(), content.size(), G_KEY_FILE_NONE,
                                   nullptr) ||
        !g_key_file_has_group(entry, G_KEY_FILE_DESKTOP_GROUP))
        return false;
    return entry_flag(entry, G_KEY_FILE_DESKTOP_KEY_HIDDEN) != true &&
           entry_flag(entry, "X-GNOME-Autostart-enabled") != false;
}

// Whether the first of the folders that holds the entry file starts it.
bool first_entry_starts(std::vector<std::string> const& folders, std::string const& file)
{
    for (auto const& folder : folders) {
        auto content = read_file_if_present(join_path(folder, file));
        // One that is there but cannot be read still hides those after it.
        if (!content)
            return false;
        if (*content)
            return entry_starts(**content);
    }
    return false;
}

} // namespace

std::optional<std::string> autostart_entry_path(std::string_view name)
{
    auto folder = autostart_folder();
    if (!folder)
        return std::nullopt;
    return join_path(*folder, entry_file_name(name));
}

bool autostart_entry_enabled(std::string_view name)
{
    std::vector<std::string> folders;
    if (auto folder = autostart_folder())
        folders.push_back(std::move(*folder));
    for (auto& folder : system_autostart_folders())
        folders.push_back(std::move(folder));
    return first_entry_starts(folders, entry_file_name(name));
}

std::vector<std::string> split_command_line(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size() && is_blank(line[i]))
        ++i;
    if (i == line.size())
        return words;

    // The program name: up to the closing quote, or the first blank; backslashes are literal.
    std::string program;
    if (line[i] == '"') {
        auto close = line.find('"', i + 1);
        program = line.substr(i + 1, close == std::string_view::npos ? std::string_view::npos
                                                                     : close - i - 1);
        i = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && !is_blank(line[i]))
            program += line[i++];
    }
    words.push_back(std::move(program));

    while (true) {
        while (i < line.size() && is_blank(line[i]))
            ++i;
        if (i == line.size())
            return words;
        std::string word;
        bool quoted = false;
        while (i < line.size() && (quoted || !is_blank(line[i]))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                word.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    word += '"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    word += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                word.append(backslashes, '\\');
                if (i < line.size() && (quoted || !is_blank(line[i])))
                    word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
}

std::string desktop_exec_value(std::vector<std::string> const& words)
{
    std::string exec;
    for (auto const& word : words) {
        if (!exec.empty())
            exec += ' ';
        exec += exec_word(word);
    }
    return desktop_string_value(exec);
}

namespace {

// Writes the user's entry of the name, its last line this one.
Result<> write_user_entry(std::string_view name, std::string_view last_line)
{
    auto path = autostart_entry_path(name);
    if (!path)
        return fail(os_error_text(ENOENT));
    TRY(create_folder_all(parent_folder(*path)));
    return write_file(*path, concat({ "[Desktop Entry]\nType=Application\nName=",
                                      desktop_string_value(name), "\n", last_line, "\n" }));
}

} // namespace

Result<> write_autostart_entry(std::string_view name, std::string_view command_line)
{
    auto words = split_command_line(command_line);
    if (words.empty())
        return disable_autostart_entry(name);
    return write_user_entry(name, "Exec=" + desktop_exec_value(words));
}

Result<> disable_autostart_entry(std::string_view name)
{
    // One change of the user's entry, so that a failure leaves it as it was: a hiding entry
    // replaces it where the system's would start, for the session reads the user's instead.
    if (first_entry_starts(system_autostart_folders(), entry_file_name(name)))
        return write_user_entry(name, "Hidden=true");
    if (auto path = autostart_entry_path(name))
        TRY(remove_file(*path));
    return {};
}

} // namespace platform
