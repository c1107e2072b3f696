/*
 * Checks the main context built from the manifest: the content security policy, the updater's
 * plugin configuration and public key, the two hidden windows and their embedded pages, the exact
 * set of embedded page files, and the access table's answers to plugin commands per window. Each
 * test builds a fresh context with create_main_context and reads it through the framework's own
 * parser and check functions, so the test sees what the framework would see at run time.
 */
#include "app/manifest/manifest.h"

#include "framework/access_table.h"
#include "framework/page_table.h"
#include "framework/updater/minisign.h"
#include "framework/updater/updater_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

using quillmark::manifest::create_main_context;

TEST(Manifest, PolicyAllowsOwnScriptsDataImagesAndTheBridgeOnly)
{
    // connect-src lists only the ipc: scheme and the framework's IPC origin, so pages can reach
    // the bridge and nothing else; objects and frames are refused outright.
    EXPECT_EQ(quillmark::manifest::security_policy(),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: blob:; connect-src ipc: " +
                  std::string(framework::ipc_origin()) + "; object-src 'none'; frame-src 'none'");
}

TEST(Manifest, UpdaterEntryNamesTheReleaseManifestAndAUsableKey)
{
    auto context = create_main_context();
    auto config = framework::updater::read_updater_config(context.plugin_config.at("updater"));
    ASSERT_TRUE(config.has_value()) << config.error();
    ASSERT_EQ(config->endpoints.size(), 1u);
    EXPECT_TRUE(config->endpoints[0].starts_with("https://"));
    EXPECT_TRUE(config->endpoints[0].ends_with("/updates/latest.json"));
    EXPECT_EQ(config->install_mode, framework::updater::InstallMode::Quiet);
    // The key text must be exactly 152 characters before it is parsed; its key id is then compared
    // in hexadecimal text form.
    EXPECT_EQ(config->pubkey.size(), 152u);
    auto key = framework::updater::parse_minisign_public_key(config->pubkey);
    ASSERT_TRUE(key.has_value()) << key.error();
    EXPECT_EQ(framework::updater::key_id_text(key->key_id), "42FCAFB6DB52FE7D");
}

TEST(Manifest, EveryWindowPageIsEmbedded)
{
    auto context = create_main_context();
    ASSERT_EQ(context.windows.size(), 2u);
    for (auto const& window : context.windows) {
        SCOPED_TRACE(window.label);
        EXPECT_FALSE(window.visible);
        // Window URLs carry no leading slash while page keys do, so one is added for the lookup.
        EXPECT_TRUE(context.pages->get_page("/" + window.url).has_value());
    }
}

TEST(Manifest, EmbedsTheWholePageFolderWithTheSetupPage)
{
    auto context = create_main_context();
    std::vector<std::string_view> keys;
    for (auto const& entry : context.pages->list_pages()) {
        keys.push_back(entry.key);
        EXPECT_TRUE(context.pages->get_page(entry.key).has_value()) << entry.key;
    }
    // The order from list_pages is not relied on; sorting lets the whole list be compared with one
    // sorted expectation.
    std::ranges::sort(keys);
    EXPECT_EQ(keys, (std::vector<std::string_view> {
                        "/base64.js", "/capture_decode.js", "/editor.html", "/editor.js", "/hotkey.js",
                        "/icons.js", "/index.html", "/settings.js", "/setup.css", "/setup.html",
                        "/setup.js", "/style.css" }));
}

TEST(Manifest, GrantsTheDragRegionInBothWindowsAndNoPluginCommands)
{
    auto context = create_main_context();
    struct Case {
        std::string_view command, window;
        bool allowed;
    };
    constexpr Case cases[] = {
        { "plugin:window|start_dragging", "main", true },
        { "plugin:window|internal_toggle_maximize", "editor", true },
        { "plugin:event|listen", "editor", true },
        { "plugin:window|close", "main", false },
        { "plugin:global-shortcut|register", "main", false },
        { "plugin:updater|check", "main", false },
        { "plugin:window|title", "settings", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " from " + std::string(c.window));
        // The window label is given for both window fields, with a local origin, so only the
        // command and the window decide the result.
        auto result = framework::check_page_call(
            *context.access, { c.command, c.window, c.window, framework::LocalOrigin {} });
        EXPECT_EQ(result.has_value(), c.allowed);
        if (!c.allowed) {
            // A refusal carries the full command name in the framework's "not allowed by ACL"
            // text.
            EXPECT_EQ(result.error(), "Command " + std::string(c.command) + " not allowed by ACL");
        }
    }
}
