#include "framework/plugin.h"

#include <algorithm>
#include <array>

namespace framework {

// The core command groups: their commands are granted by the core permission sets, so a
// plug-in of the same name would inherit those grants.
static constexpr std::array<std::string_view, 9> reserved_names {
    "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window",
};

bool is_reserved_plugin_name(std::string_view name)
{
    return std::ranges::find(reserved_names, name) != reserved_names.end();
}

} // namespace framework
