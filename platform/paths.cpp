#include "platform/paths.h"

#include "base/split.h"

namespace platform {

bool is_absolute_path(std::string_view path)
{
    return path.starts_with('/');
}

bool is_separate_folder_path(std::string_view path)
{
    if (!is_absolute_path(path) || path.find_first_of("\"\n\r") != std::string_view::npos)
        return false;
    bool named = false;
    for (auto segment : split_records(path.substr(1), '/')) {
        // A ".." segment could climb to the root, or anywhere through a link.
        if (segment == "..")
            return false;
        named = named || (!segment.empty() && segment != ".");
    }
    return named;
}

std::string join_path(std::string_view folder, std::string_view name)
{
    std::string joined(folder);
    if (!joined.empty() && !joined.ends_with('/'))
        joined += '/';
    joined += name;
    return joined;
}

static std::string_view last_component(std::string_view path)
{
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::string_view> path_extension(std::string_view path)
{
    auto component = last_component(path);
    if (component == "..")
        return std::nullopt;
    auto dot = component.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return component.substr(dot + 1);
}

std::string parent_folder(std::string_view path)
{
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string with_file_name(std::string_view path, std::string_view name)
{
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(name);
    return std::string(path.substr(0, slash + 1)) + std::string(name);
}

} // namespace platform
