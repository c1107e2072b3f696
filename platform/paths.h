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
// without '"' or control characters (U+0000 to U+001F and U+007F to U+009F): a
// folder in a quoted command line or a launcher cannot hold a quote or a line break, and the
// system's calls end a path at its first NUL, so that "/\0opt" would be "/" to them; and with a
// first name other than "proc", "sys" and "dev", where the kernel shows its processes, devices
// and settings ("/proc/self/cwd" is the folder of whichever process follows it). The path
// itself is not changed, nor the file system asked.
bool is_separate_folder_path(std::string_view path);

// The path as the system follows it, name by name: a name that exists with its symbolic links
// followed (as realpath does), one that does not as it will be made; "." and empty segments are
// dropped, and ".." goes back one name. A name that is there but cannot be followed (a link that
// cannot be read, a loop, a name in a folder that cannot be searched) is taken as it stands.
// Asks the file system; a path that is not absolute is given back as it stands.
std::string resolved_path(std::string_view path);

// is_separate_folder_path(), and also followed as resolved_path follows it: every name that is
// there can be followed; no folder on the way lies in "/proc", "/sys" or "/dev", nor in such a
// file system of the kernel's mounted elsewhere (a link to "/proc/self/cwd" ends in an ordinary
// folder, the one the follower was started from, but by way of "/proc"); and it ends in no root
// folder (a link such as "/proc/self/root" leads to the root under another name). Asks the file
// system.
bool is_separate_folder(std::string_view path);

// Whether path, resolved (resolved_path), is folder or lies below it; folder is taken as it
// stands, so it must be a resolved path itself; an empty folder holds nothing. Asks the file
// system.
bool lies_in_folder(std::string_view path, std::string_view folder);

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
