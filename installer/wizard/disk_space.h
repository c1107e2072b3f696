#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace installer::wizard {

// A size in kilobytes as the folder page shows it: the largest of "Кбайт", "Мбайт", "Гбайт" under
// which the figure is at least 1, with one decimal digit cut off, not rounded ("15.4 Мбайт" for
// 15815 KB).
std::string disk_space_text(std::uint64_t kilobytes);

// "Требуется на диске: " and the size.
std::string required_space_line(std::uint64_t kilobytes);
// "Доступно на диске: " and the size.
std::string available_space_line(std::uint64_t kilobytes);

// The space an unprivileged write may still use on the file system that would hold folder: the
// folder itself or, while it does not exist yet, its nearest existing parent. Nothing for a
// folder that is not absolute or whose file system cannot be asked.
std::optional<std::uint64_t> available_kilobytes(std::string_view folder);

} // namespace installer::wizard
