#pragma once

#include <string_view>

namespace framework::internal {

// The framework's own scripts, injected at document start into every page in this order. Their
// source files are embedded when the framework is built; a page table hashes the same files.
std::string_view page_api_script();
std::string_view drag_region_script();
std::string_view context_menu_script();
std::string_view primary_button_script();

} // namespace framework::internal
