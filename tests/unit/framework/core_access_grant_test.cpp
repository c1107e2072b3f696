/*
 * Pins down the default core grant. core_default_command_keys yields a fixed list of plugin
 * command keys. core_default_access_table turns each key into one allowed entry for local pages of
 * the given windows, with nothing denied and no scopes.
 */
#include "framework/core_access_grant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

// Given in byte order; the table test expects each entry's window patterns in this same order.
constexpr std::array<std::string_view, 2> program_windows = { "editor", "main" };

TEST(CoreDefaultCommandKeys, AreThe93CommandsInByteOrder)
{
    auto const keys = framework::core_default_command_keys();
    ASSERT_EQ(keys.size(), 93u);
    // Sorted with no adjacent duplicates means strictly increasing, so every key appears once.
    EXPECT_TRUE(std::ranges::is_sorted(keys));
    EXPECT_EQ(std::ranges::adjacent_find(keys), keys.end());

    std::map<std::string, int> per_plugin;
    for (auto const& key : keys) {
        ASSERT_TRUE(key.starts_with("plugin:")) << key;
        // The plugin name is the text between the seven characters of plugin: and the bar. The
        // counts add up to 93, so no key falls outside these nine plugins.
        per_plugin[key.substr(7, key.find('|') - 7)] += 1;
    }
    EXPECT_EQ(per_plugin, (std::map<std::string, int> { { "app", 8 },
                                                        { "event", 4 },
                                                        { "image", 5 },
                                                        { "menu", 22 },
                                                        { "path", 8 },
                                                        { "resources", 1 },
                                                        { "tray", 12 },
                                                        { "webview", 4 },
                                                        { "window", 29 } }));

    for (std::string_view key :
         { "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize",
           "plugin:event|listen", "plugin:event|unlisten", "plugin:app|framework_version",
           "plugin:app|version", "plugin:resources|close",
           "plugin:webview|internal_toggle_devtools" }) {
        SCOPED_TRACE(key);
        EXPECT_NE(std::ranges::find(keys, key), keys.end());
    }
    // Commands that close, hide, show, resize or exit, create webviews, or belong to other plugins
    // stay outside the grant.
    for (std::string_view key : { "plugin:window|close", "plugin:window|hide", "plugin:window|show",
                                  "plugin:window|set_size", "plugin:window|start_resize_dragging",
                                  "plugin:app|exit", "plugin:webview|create_webview",
                                  "plugin:global-shortcut|register", "plugin:updater|check" }) {
        SCOPED_TRACE(key);
        EXPECT_EQ(std::ranges::find(keys, key), keys.end());
    }
}

TEST(CoreDefaultAccessTable, GrantsEachKeyToLocalPagesOfTheGivenWindows)
{
    auto const table = framework::core_default_access_table(program_windows);
    auto const keys = framework::core_default_command_keys();
    // One table key per command key, so the table grants nothing beyond the list.
    ASSERT_EQ(table.allowed.size(), keys.size());
    for (auto const& key : keys) {
        SCOPED_TRACE(key);
        auto const found = table.allowed.find(key);
        ASSERT_NE(found, table.allowed.end());
        ASSERT_EQ(found->second.size(), 1u);
        auto const& entry = found->second.front();
        EXPECT_FALSE(entry.scope_id.has_value());
        ASSERT_EQ(entry.windows.size(), 2u);
        EXPECT_EQ(entry.windows[0].text(), "editor");
        EXPECT_EQ(entry.windows[1].text(), "main");
        EXPECT_TRUE(entry.webviews.empty());
        EXPECT_TRUE(std::holds_alternative<framework::LocalOrigin>(entry.origin));
    }
    EXPECT_TRUE(table.denied.empty());
    EXPECT_TRUE(table.command_scopes.empty());
    EXPECT_TRUE(table.global_scopes.empty());
    // With this false, the program's own commands are left unchecked, which the access table tests
    // rely on.
    EXPECT_FALSE(table.has_own_permissions);
}
