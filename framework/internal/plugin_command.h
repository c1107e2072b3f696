#pragma once

#include <optional>
#include <string_view>

namespace framework::internal {

// A command addressed to a plug-in or to one of the framework's own command groups:
// "plugin:<plugin>|<command>".
struct PluginCommand {
    std::string_view plugin;
    std::string_view command;
};

// The parts of such a command; none for a command of the program's own, and for one that
// starts with "plugin:" but names no plug-in or no command.
std::optional<PluginCommand> split_plugin_command(std::string_view command);

// Whether the command is addressed to a plug-in at all (the access check treats those strictly).
bool is_plugin_command(std::string_view command);

} // namespace framework::internal
