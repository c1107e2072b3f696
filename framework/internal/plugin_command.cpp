/*
 * Recognises commands of the form "plugin:<plugin>|<command>" and splits them into views into the
 * caller's string.
 */
#include "framework/internal/plugin_command.h"

namespace framework::internal {

static constexpr std::string_view plugin_prefix = "plugin:";

bool is_plugin_command(std::string_view command)
{
    return command.starts_with(plugin_prefix);
}

std::optional<PluginCommand> split_plugin_command(std::string_view command)
{
    if (!is_plugin_command(command))
        return std::nullopt;
    auto rest = command.substr(plugin_prefix.size());
    auto bar = rest.find('|');
    // This rejects a missing bar, an empty plug-in name ("plugin:|x") and an empty command
    // ("plugin:x|"). The split is at the first bar, so the command may contain further bars.
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size())
        return std::nullopt;
    return PluginCommand { rest.substr(0, bar), rest.substr(bar + 1) };
}

} // namespace framework::internal
