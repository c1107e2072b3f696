#pragma once

#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillmark::services {

// The identifier a file's text gives: the text without its leading and trailing white space
// when that is UTF-8 and a UUID in an accepted form (kept as it stands: braces, prefix, case);
// none otherwise.
std::optional<std::string> accepted_installation_id(std::string_view file_text);

// Reads "installation-id" in settings_dir and takes its identifier, or makes a new version-4
// one, then creates the folder and writes the identifier back as the file's whole content.
// Fails with "Cannot write the installation identifier to <path>: <os error>" or the random
// source's text.
Result<std::string> settle_installation_id(std::string const& settings_dir);

} // namespace quillmark::services
