#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A path is absolute when it starts with "/".
bool is_absolute_path(std::string_view path);

// Whether path names a folder of its own in full, as a folder to install into or keep files in
// must: absolute, without ".." segments, and with at least one name once its "." and empty segments
// are dropped (so "/", "//", "/." and "/.//." name the root, which is no folder of its own);
// and without '"', line feeds or carriage returns, which a folder in a quoted command line or a
// launcher cannot hold. The path itself is not changed, nor the file system asked.
bool is_separate_folder_path(std::string_view path);

// folder + "/" + name; no "/" is added when folder already ends in one, and an empty folder
// gives name alone.
std::string join_path(std::string_view folder, std::string_view name);

// The extension of the path's last component: the part after its last ".", unless that dot is
// the component's first character. "shot.jpg" gives "jpg", "..jpg" gives "jpg", "shot." gives
// an empty extension; ".jpg", "shot", "." and ".." have none. Trailing "/" are ignored.
std::optional<std::string_view> path_extension(std::string_view path);

// The folder part of a path: everything before its last "/" ("/" for a file in the root, an
// empty text for a bare name).
std::string parent_folder(std::string_view path);

// The path with its last component replaced by name, e.g. "/usr/bin/quillmark" and
// "hotkey.txt" give "/usr/bin/hotkey.txt"; a bare name is replaced whole.
std::string with_file_name(std::string_view path, std::string_view name);

} // namespace platform
