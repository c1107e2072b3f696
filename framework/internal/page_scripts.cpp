/*
 * Hands out the framework's embedded page scripts as text, each by viewing the bytes that the
 * build embedded as characters, with no copy made.
 */
#include "framework/internal/page_scripts.h"

#include "framework_context_menu_js.h"
#include "framework_drag_region_js.h"
#include "framework_page_api_js.h"
#include "framework_primary_button_js.h"

namespace framework::internal {

// The view borrows the bytes and has exactly their size, so it stays valid as long as they do and
// ends where they end.
static std::string_view as_text(std::span<std::uint8_t const> bytes)
{
    return { reinterpret_cast<char const*>(bytes.data()), bytes.size() };
}

std::string_view page_api_script()
{
    return as_text(framework_page_api_js());
}

std::string_view drag_region_script()
{
    return as_text(framework_drag_region_js());
}

std::string_view context_menu_script()
{
    return as_text(framework_context_menu_js());
}

std::string_view primary_button_script()
{
    return as_text(framework_primary_button_js());
}

} // namespace framework::internal
