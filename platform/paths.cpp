#include "platform/paths.h"

#include "base/split.h"

#include <cstdlib>

namespace platform {

bool is_absolute_path(std::string_view path)
{
    return path.starts_with('/');
}

// A control character: C0, DEL, or C1 as UTF-8 writes it (0xC2 0x80 to 0xC2 0x9F).
static bool holds_control_character(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        if (byte == 0xC2 && i + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

bool is_separate_folder_path(std::string_view path)
{
    if (!is_absolute_path(path) || path.find('"') != std::string_view::npos ||
        holds_control_character(path))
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

std::string resolved_path(std::string_view path)
{
    if (!is_absolute_path(path))
        return std::string(path);
    std::string resolved = "/";
    for (auto segment : split_records(path.substr(1), '/')) {
        if (segment.empty() || segment == ".")
            continue;
        // What is resolved so far has no links left, so ".." is its folder part.
        if (segment == "..") {
            resolved = parent_folder(resolved);
            continue;
        }
        auto next = join_path(resolved, segment);
        if (char* real = ::realpath(next.c_str(), nullptr)) {
            resolved = real;
            std::free(real);
        } else {
            resolved = std::move(next);
        }
    }
    return resolved;
}

bool is_separate_folder(std::string_view path)
{
    return is_separate_folder_path(path) && resolved_path(path) != "/";
}

bool lies_in_folder(std::string_view path, std::string_view folder)
{
    if (folder.empty())
        return false;
    auto resolved = resolved_path(path);
    return resolved == folder || (resolved.starts_with(folder) &&
                                  (folder.ends_with('/') || resolved[folder.size()] == '/'));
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
