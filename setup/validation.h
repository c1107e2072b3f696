#pragma once

#include "base/result.h"
#include "setup/choices.h"

namespace quillmark_setup {

// Checks the install folder, then the screenshots folder, each of which must name a folder of its
// own in full (platform::is_separate_folder), then the hotkey text, which the hotkey parser
// must accept. Fails with "Укажите полный путь к отдельной папке." or "Эта клавиша не
// поддерживается.".
Result<> validate_choices(Choices const& choices);

} // namespace quillmark_setup
