#pragma once

#include <string>
#include <string_view>

namespace installer::wizard {

// The install folder that a folder picked with the browse button stands for: the picked folder
// with "/Quillmark" appended, unless its own name already is "Quillmark" (letter case ignored).
std::string install_folder_from_browse(std::string_view picked);

// The field's text as the install folder: without trailing "/" (the root folder stays "/").
std::string normalized_install_folder(std::string_view folder);

} // namespace installer::wizard
