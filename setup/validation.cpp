#include "setup/validation.h"

#include "framework/hotkey.h"

namespace quillmark_setup {

static std::string folder_refused_text()
{
    return "Укажите полный путь к отдельной папке.";
}

static std::string hotkey_refused_text()
{
    return "Эта клавиша не поддерживается.";
}

bool is_acceptable_folder(std::string_view path)
{
    return path.starts_with('/') && path.find_first_not_of('/') != std::string_view::npos &&
           path.find_first_of("\"\n\r") == std::string_view::npos;
}

Result<> validate_choices(Choices const& choices)
{
    if (!is_acceptable_folder(choices.install) || !is_acceptable_folder(choices.folder))
        return fail(folder_refused_text());
    if (!framework::parse_hotkey(choices.hotkey))
        return fail(hotkey_refused_text());
    return {};
}

} // namespace quillmark_setup
