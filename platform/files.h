#pragma once

#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Failure texts are the system's, "<message> (os error N)", unless stated otherwise.

// The whole content of a file.
Result<std::string> read_file(std::string const& path);

// The whole content of a file, or nothing when the file does not exist.
Result<std::optional<std::string>> read_file_if_present(std::string const& path);

// The whole content of a file that must be UTF-8 text. Bytes that are not valid UTF-8 fail
// with not_utf8_text().
Result<std::string> read_text_file(std::string const& path);
std::string not_utf8_text();

// Creates the file or replaces its whole content. The bytes go to a temporary file in the same
// folder that is then renamed over the target, so readers see the old or the new content and
// never a part. The folder must exist; an existing file keeps its permission bits. A symbolic
// link is written through to the file it names.
Result<> write_file(std::string const& path, std::string_view bytes);

// Whether a write returns once the system has the bytes, or only once they are on disk.
enum class Durability {
    Handed,
    OnDisk,
};

// Creates a new file with the permission bits mode (less the umask) and writes bytes into it,
// handing them to the system in one call where it takes them at once. The file must not exist
// yet, and a symbolic link in its place is not followed: both fail ("File exists (os error 17)").
// On a failed write the part that was written stays; the caller removes it.
Result<> write_new_file(std::string const& path, std::string_view bytes, unsigned mode,
                        Durability durability = Durability::Handed);

// Removes a file; a file that does not exist is success, also in a folder that cannot be
// changed.
Result<> remove_file(std::string const& path);

// Removes an empty folder.
Result<> remove_empty_folder(std::string const& path);

// Whether path names a folder, following symbolic links.
bool is_folder(std::string const& path);

// Whether path itself is a symbolic link.
bool is_symbolic_link(std::string const& path);

// Creates one new folder, open only to its owner (mode 0700); an existing one fails
// ("File exists (os error 17)"), so that nobody else can have prepared it.
Result<> create_private_folder(std::string const& path);

// The folder for temporary files: $TMPDIR when it is an absolute path, else "/tmp".
std::string temporary_folder();

// Creates a fresh folder open only to its owner (mode 0700) in the folder for temporary files,
// named prefix followed by six random characters: a name nobody else can have prepared. Its
// path.
Result<std::string> create_private_temporary_folder(std::string_view prefix);

// Creates a folder and all its missing parents. An existing folder is success, an empty path is
// success without doing anything, and an existing non-folder fails ("File exists").
Result<> create_folder_all(std::string const& path);

// The full path of the running program file as it was when the process started (taken before
// main), so that replacing or removing the file later changes nothing. Fails with the system's
// text when it could not be read then.
Result<std::string> own_program_path();

} // namespace platform
