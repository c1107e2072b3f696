#include "installer/command_line.h"

#include "base/ascii.h"

namespace installer {

namespace {

bool is_quote(char c)
{
    return c == '"' || c == '\'' || c == '`';
}

// The position of each "/" outside quotation, in order.
template <typename Visit> void for_each_unquoted_slash(std::string_view text, Visit visit)
{
    char open_quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (open_quote != 0) {
            if (c == open_quote)
                open_quote = 0;
        } else if (is_quote(c)) {
            open_quote = c;
        } else if (c == '/' && !visit(i)) {
            return;
        }
    }
}

std::size_t next_unquoted_slash(std::string_view text, std::size_t from)
{
    std::size_t found = std::string_view::npos;
    for_each_unquoted_slash(text.substr(from), [&](std::size_t at) {
        found = from + at;
        return false;
    });
    return found;
}

std::string without_matching_quotes(std::string_view value)
{
    if (value.size() >= 2 && is_quote(value.front()) && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The start of the word that begins with marker (a word starts the text or follows a blank),
// outside a word in double quotes.
std::optional<std::size_t> word_starting_with(std::string_view text, std::string_view marker)
{
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (text.substr(i).starts_with(marker))
            return i;
        char end = ' ';
        if (i < text.size() && text[i] == '"')
            end = text[i++];
        while (i < text.size() && text[i] != end)
            ++i;
        ++i;
    }
    return std::nullopt;
}

bool has_word(std::string_view text, std::string_view word)
{
    auto at = word_starting_with(text, word);
    return at && (*at + word.size() == text.size() || text[*at + word.size()] == ' ');
}

// Cuts "marker" and the rest of the text off, returning that rest as a folder.
std::optional<std::string> cut_folder(std::string_view& text, std::string_view marker)
{
    auto at = word_starting_with(text, marker);
    if (!at)
        return std::nullopt;
    auto folder = trim_ascii(text.substr(*at + marker.size()), " ");
    text = text.substr(0, *at);
    if (folder.empty())
        return std::nullopt;
    return std::string(folder);
}

} // namespace

std::string joined_command_line(std::span<char const* const> arguments)
{
    std::string line;
    for (auto const* argument : arguments) {
        if (!line.empty())
            line += ' ';
        line += argument;
    }
    return line;
}

std::optional<std::string> option_value(std::string_view command_line, std::string_view name)
{
    std::optional<std::string> value;
    for_each_unquoted_slash(command_line, [&](std::size_t slash) {
        auto candidate = command_line.substr(slash + 1, name.size());
        if (!equal_ignoring_ascii_case(candidate, name))
            return true;
        auto begin = slash + 1 + name.size();
        auto end = next_unquoted_slash(command_line, begin);
        auto text = command_line.substr(begin, end == std::string_view::npos ? end : end - begin);
        value = without_matching_quotes(trim_ascii(text, " \t"));
        return false;
    });
    return value;
}

CommandLine scan_command_line(std::string_view command_line)
{
    CommandLine scanned;
    // The folders run to the end of the line and may hold "/" and blanks of their own, so
    // they are cut off before the options are looked for.
    scanned.install_folder = cut_folder(command_line, "/D=");
    scanned.run_in_place_folder = cut_folder(command_line, "_?=");

    auto& modes = scanned.modes;
    if (has_word(command_line, "/S"))
        modes.kind = RunKind::Silent;
    else if (option_value(command_line, "P"))
        modes.kind = RunKind::Passive;
    modes.no_shortcuts = option_value(command_line, "NS").has_value();
    modes.update = option_value(command_line, "UPDATE").has_value();
    modes.start_afterwards = option_value(command_line, "R").has_value();
    modes.start_arguments = option_value(command_line, "ARGS").value_or("");
    return scanned;
}

} // namespace installer
