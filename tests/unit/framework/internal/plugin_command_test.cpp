/*
 * Checks how a command name of the form plugin:<plugin>|<command> is recognised and split.
 * is_plugin_command looks only at the case-sensitive plugin: prefix, while split_plugin_command
 * also needs a non-empty plugin and command.
 */
#include "framework/internal/plugin_command.h"

#include <gtest/gtest.h>

using namespace framework::internal;

TEST(PluginCommand, SplitsThePluginAndTheCommand)
{
    struct Case {
        std::string_view command, plugin, name;
    };
    // The split is at the first bar, so any later bars stay in the command.
    Case const cases[] = {
        { "plugin:window|start_dragging", "window", "start_dragging" },
        { "plugin:global-shortcut|register", "global-shortcut", "register" },
        { "plugin:event|listen|more", "event", "listen|more" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.command);
        auto parts = split_plugin_command(c.command);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->plugin, c.plugin);
        EXPECT_EQ(parts->command, c.name);
        EXPECT_TRUE(is_plugin_command(c.command));
    }
}

TEST(PluginCommand, OwnCommandsAndIncompleteOnesHaveNoParts)
{
    struct Case {
        std::string_view command;
        bool plugin_command;
    };
    // Incomplete forms still count as plugin commands, though they have no parts; a capital P does
    // not count.
    Case const cases[] = {
        { "save_settings", false }, { "Plugin:window|close", false }, { "plugin:window", true },
        { "plugin:|close", true },  { "plugin:window|", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_FALSE(split_plugin_command(c.command).has_value());
        EXPECT_EQ(is_plugin_command(c.command), c.plugin_command);
    }
}
