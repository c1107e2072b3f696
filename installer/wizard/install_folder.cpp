/*
 * Turns a browsed or typed folder into the install folder's path.
 */
#include "installer/wizard/install_folder.h"

#include "base/ascii.h"
#include "platform/paths.h"

namespace installer::wizard {

// The last path component after trailing slashes are dropped. For example, "/opt/quillmark//"
// gives "quillmark", and a path without any slash gives itself.
static std::string_view last_name(std::string_view path)
{
    while (path.size() > 1 && path.ends_with('/'))
        path.remove_suffix(1);
    auto const slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string install_folder_from_browse(std::string_view picked)
{
    if (equal_ignoring_ascii_case(last_name(picked), "Quillmark"))
        return std::string(picked);
    return platform::join_path(picked, "Quillmark");
}

std::string normalized_install_folder(std::string_view folder)
{
    // Leaves one character, so "/" and "///" both end as "/".
    while (folder.size() > 1 && folder.ends_with('/'))
        folder.remove_suffix(1);
    return std::string(folder);
}

} // namespace installer::wizard
