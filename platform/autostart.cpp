#include "platform/autostart.h"

#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/paths.h"

#include <cerrno>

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

} // namespace

std::optional<std::string> autostart_entry_path(std::string_view name)
{
    auto folder = autostart_folder();
    if (!folder)
        return std::nullopt;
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
    return join_path(*folder, file + ".desktop");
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

Result<> write_autostart_entry(std::string_view name, std::string_view command_line)
{
    auto words = split_command_line(command_line);
    if (words.empty())
        return remove_autostart_entry(name);
    auto path = autostart_entry_path(name);
    if (!path)
        return fail(os_error_text(ENOENT));
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=" +
                        desktop_string_value(name) + "\nExec=" + desktop_exec_value(words) + "\n";
    TRY(create_folder_all(parent_folder(*path)));
    return write_file(*path, entry);
}

Result<> remove_autostart_entry(std::string_view name)
{
    auto path = autostart_entry_path(name);
    if (!path)
        return {};
    return remove_file(*path);
}

} // namespace platform
