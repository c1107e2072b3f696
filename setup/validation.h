#pragma once

#include "base/result.h"
#include "setup/choices.h"

#include <string_view>

namespace quillmark_setup {

// Whether a folder can be installed into or keep screenshots: absolute (a leading "/"), with at
// least one name after the root (so "/" and "//" are refused), and without '"', line feeds or
// carriage returns (the folder ends up in a quoted command line).
bool is_acceptable_folder(std::string_view path);

// Checks the install folder, then the screenshots folder, then the hotkey text, which the hotkey
// parser must accept. Fails with "Укажите полный путь к отдельной папке." or "Эта клавиша не
// поддерживается.".
Result<> validate_choices(Choices const& choices);

} // namespace quillmark_setup
