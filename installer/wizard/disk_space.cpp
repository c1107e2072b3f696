/*
 * Formats sizes for the folder page and measures free space with statvfs, climbing to the nearest
 * existing parent.
 */
#include "installer/wizard/disk_space.h"

#include "platform/paths.h"

#include <sys/statvfs.h>

#include <cerrno>

namespace installer::wizard {

std::string disk_space_text(std::uint64_t kilobytes)
{
    struct Unit {
        unsigned shift;
        char const* name;
    };
    constexpr Unit kilo { 0, "Кбайт" };
    constexpr Unit mega { 10, "Мбайт" };
    constexpr Unit giga { 20, "Гбайт" };
    // Example: 15815 KB is under 1<<20, so the unit is Мбайт with shift 10. whole is 15815>>10 =
    // 15, and 158150>>10 = 154, whose last digit 4 gives "15.4".
    Unit const unit = kilobytes < (1u << 10) ? kilo : kilobytes < (1u << 20) ? mega : giga;
    auto const whole = kilobytes >> unit.shift;
    auto const tenth = ((kilobytes * 10) >> unit.shift) % 10;
    return std::to_string(whole) + "." + std::to_string(tenth) + " " + unit.name;
}

std::string required_space_line(std::uint64_t kilobytes)
{
    return "Требуется на диске: " + disk_space_text(kilobytes);
}

std::string available_space_line(std::uint64_t kilobytes)
{
    return "Доступно на диске: " + disk_space_text(kilobytes);
}

std::optional<std::uint64_t> available_kilobytes(std::string_view folder)
{
    if (!platform::is_absolute_path(folder))
        return std::nullopt;
    std::string probe(folder);
    for (;;) {
        struct statvfs file_system {};
        if (statvfs(probe.c_str(), &file_system) == 0)
            return std::uint64_t(file_system.f_bavail) * file_system.f_frsize / 1024;
        // Only a missing part of the path climbs further; any other error, such as EACCES, gives
        // nothing.
        if (errno != ENOENT && errno != ENOTDIR)
            return std::nullopt;
        // The folder is made at install time: measure where it will be made.
        probe = platform::parent_folder(probe);
    }
}

} // namespace installer::wizard
