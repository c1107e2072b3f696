/*
 * Checks the user's choices before an install, both folders through platform::is_separate_folder
 * and then the hotkey through the framework's parser, returning the first refusal.
 */
#include "setup/validation.h"

#include "framework/hotkey.h"
#include "platform/paths.h"

namespace quillmark_setup {

static std::string folder_refused_text()
{
    return "Укажите полный путь к отдельной папке.";
}

static std::string hotkey_refused_text()
{
    return "Эта клавиша не поддерживается.";
}

Result<> validate_choices(Choices const& choices)
{
    // One message covers both folders, so the page cannot tell which of the two was refused.
    if (!platform::is_separate_folder(choices.install) ||
        !platform::is_separate_folder(choices.folder))
        return fail(folder_refused_text());
    if (!framework::parse_hotkey(choices.hotkey))
        return fail(hotkey_refused_text());
    return {};
}

} // namespace quillmark_setup
