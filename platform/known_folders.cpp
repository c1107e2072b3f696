#include "platform/known_folders.h"

#include "base/split.h"
#include "base/verify.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

// XDG base-directory variables count only when they hold an absolute path.
std::optional<std::string> absolute_variable(char const* name)
{
    char const* value = std::getenv(name);
    if (value == nullptr || !is_absolute_path(value))
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> home_based(char const* variable, std::string_view below_home)
{
    if (auto value = absolute_variable(variable))
        return value;
    if (auto home = absolute_variable("HOME"))
        return join_path(*home, below_home);
    return std::nullopt;
}

std::string_view skip_blanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

// One KEY="..." line of user-dirs.dirs: a quoted shell word that is either absolute or starts
// with $HOME.
std::optional<std::string> user_dir_line(std::string_view line, std::string_view key,
                                         std::string const& home)
{
    line = skip_blanks(line);
    if (!line.starts_with(key))
        return std::nullopt;
    line = skip_blanks(line.substr(key.size()));
    if (!line.starts_with('='))
        return std::nullopt;
    line = skip_blanks(line.substr(1));
    if (!line.starts_with('"'))
        return std::nullopt;
    line.remove_prefix(1);

    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            closed = true;
            break;
        }
        if (c == '\\' && i + 1 < line.size())
            c = line[++i];
        value += c;
    }
    if (!closed)
        return std::nullopt;
    if (value.starts_with("$HOME")) {
        auto rest = std::string_view(value).substr(5);
        if (!rest.empty() && !rest.starts_with('/'))
            return std::nullopt;
        value = home + std::string(rest);
    } else if (!is_absolute_path(value)) {
        return std::nullopt;
    }
    while (value.size() > 1 && value.ends_with('/'))
        value.pop_back();
    return value;
}

// A folder that user-dirs.dirs in the config folder names by key ("XDG_DOCUMENTS_DIR").
std::optional<std::string> user_dir(std::string_view key)
{
    auto config = known_folder(KnownFolder::Config);
    auto home = absolute_variable("HOME");
    if (!config)
        return std::nullopt;
    auto content = read_file(join_path(*config, "user-dirs.dirs"));
    if (!content)
        return std::nullopt;
    // The file is a shell fragment: the last assignment wins.
    std::optional<std::string> found;
    for (auto line : split_records(*content, '\n')) {
        if (line.find("$HOME") != std::string_view::npos && !home)
            continue;
        if (auto value = user_dir_line(line, key, home.value_or("")))
            found = std::move(value);
    }
    return found;
}

} // namespace

std::optional<std::string> known_folder(KnownFolder folder)
{
    switch (folder) {
    case KnownFolder::LocalAppData:
        return home_based("XDG_DATA_HOME", ".local/share");
    case KnownFolder::Documents:
        return user_dir("XDG_DOCUMENTS_DIR");
    case KnownFolder::Desktop:
        if (auto desktop = user_dir("XDG_DESKTOP_DIR"))
            return desktop;
        if (auto home = absolute_variable("HOME"))
            return join_path(*home, "Desktop");
        return std::nullopt;
    case KnownFolder::Profile:
        return absolute_variable("HOME");
    case KnownFolder::Config:
        return home_based("XDG_CONFIG_HOME", ".config");
    }
    VERIFY_NOT_REACHED();
}

} // namespace platform
