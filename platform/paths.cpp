#include "platform/paths.h"

#include "base/split.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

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

// The folders where the kernel shows its processes, devices and settings as files. A folder
// there is none of one's own: "/proc/self/cwd" is whatever folder the process that follows it
// was started from, "/dev/fd/3" whatever it has open.
static bool is_system_place_name(std::string_view first_name)
{
    return first_name == "proc" || first_name == "sys" || first_name == "dev";
}

bool is_separate_folder_path(std::string_view path)
{
    if (!is_absolute_path(path) || path.find('"') != std::string_view::npos ||
        holds_control_character(path))
        return false;
    std::string_view first_name;
    for (auto segment : split_records(path.substr(1), '/')) {
        // A ".." segment could climb to the root, or anywhere through a link.
        if (segment == "..")
            return false;
        if (first_name.empty() && segment != ".")
            first_name = segment;
    }
    return !first_name.empty() && !is_system_place_name(first_name);
}

namespace {

// What following a path name by name met on the way.
struct PathWalk {
    // Absolute, without links, "." or ".." segments.
    std::string resolved = "/";
    // A name that is there could not be followed: a link that cannot be read, one of more links
    // than the kernel follows (a loop), a name in a folder that cannot be searched. It might
    // lead anywhere.
    bool unfollowed = false;
    // A folder on the way lies in a system place, by its name or by its file system.
    bool through_system_place = false;
};

// The kernel follows no more links than this in one path.
constexpr int link_limit = 40;

// Whether a folder lies in a file system that shows the kernel's processes, devices or settings,
// wherever that is mounted (a chroot's "proc", a container's view of the machine's "sys").
// Memory file systems (tmpfs) are ordinary places for files.
bool is_system_file_system(std::string const& folder)
{
    constexpr std::uint32_t system_types[] = {
        PROC_SUPER_MAGIC,    SYSFS_MAGIC,    DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC,
        CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC,  TRACEFS_MAGIC,      SECURITYFS_MAGIC,
        PSTOREFS_MAGIC,      BPF_FS_MAGIC,   EFIVARFS_MAGIC,     SELINUX_MAGIC,
        SMACK_MAGIC,         BINFMTFS_MAGIC, NSFS_MAGIC,
    };
    struct statfs status;
    return ::statfs(folder.c_str(), &status) == 0 &&
           std::ranges::find(system_types, static_cast<std::uint32_t>(status.f_type)) !=
               std::end(system_types);
}

bool lies_in_system_place_by_name(std::string_view resolved)
{
    auto end = resolved.find('/', 1);
    return is_system_place_name(resolved.substr(1, end == std::string_view::npos ? end : end - 1));
}

// Follows the path as the system does, one name at a time, reading each link itself (as
// realpath does) so that the folders a link passes through are seen too: a link to
// "/proc/self/cwd" ends in an ordinary folder, but only by way of "/proc". A name that is not
// there yet is followed as it will be made. path is absolute.
PathWalk walk_path(std::string_view path)
{
    PathWalk walk;
    // The names still to follow, the next one last.
    std::vector<std::string> names;
    auto push_names = [&names](std::string_view text) {
        auto segments = split_records(text, '/');
        for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment)
            names.emplace_back(*segment);
    };
    push_names(path.substr(1));
    int links = 0;
    while (!names.empty()) {
        auto name = std::move(names.back());
        names.pop_back();
        if (name.empty() || name == ".")
            continue;
        // What is resolved so far has no links left, so ".." is its folder part.
        if (name == "..") {
            walk.resolved = parent_folder(walk.resolved);
            continue;
        }
        auto next = join_path(walk.resolved, name);
        struct stat status;
        if (::lstat(next.c_str(), &status) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                walk.unfollowed = true;
            walk.resolved = std::move(next);
        } else if (S_ISLNK(status.st_mode)) {
            std::error_code error;
            auto target = std::filesystem::read_symlink(next, error).string();
            if (error || ++links > link_limit) {
                walk.unfollowed = true;
                walk.resolved = std::move(next);
            } else {
                // Back to the root, which the resolved path starts with (an assignment of "/"
                // trips g++ 12's -Wrestrict at -O3).
                if (is_absolute_path(target))
                    walk.resolved.erase(1);
                push_names(target);
                continue;
            }
        } else {
            walk.resolved = std::move(next);
            walk.through_system_place =
                walk.through_system_place || is_system_file_system(walk.resolved);
        }
        walk.through_system_place =
            walk.through_system_place || lies_in_system_place_by_name(walk.resolved);
    }
    return walk;
}

} // namespace

std::string resolved_path(std::string_view path)
{
    if (!is_absolute_path(path))
        return std::string(path);
    return walk_path(path).resolved;
}

bool is_separate_folder(std::string_view path)
{
    if (!is_separate_folder_path(path))
        return false;
    auto walk = walk_path(path);
    return !walk.unfollowed && !walk.through_system_place && walk.resolved != "/";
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
