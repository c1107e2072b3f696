/*
 * Checks that the core command-group names are reserved exactly as spelt, while plugin names, a
 * capitalised or plural variant and the empty name are not.
 */
#include "framework/plugin.h"

#include <gtest/gtest.h>

TEST(Plugin, TheCoreCommandGroupsAreReservedNames)
{
    for (auto name :
         { "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(framework::is_reserved_plugin_name(name));
    }
    for (auto name : { "updater", "single-instance", "global-shortcut", "Window", "events", "" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(framework::is_reserved_plugin_name(name));
    }
}
