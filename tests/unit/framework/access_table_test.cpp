/*
 * Tests check_page_call against the default core access table for the windows editor and main, and
 * against tables built by hand. Each call is a PageCall carrying a command, a window label, a
 * webview label and an origin. The result holds either the list of allowed entries that matched or
 * the refusal text from access_refusal_text. The cases show three rules. A plugin: command needs
 * an allowed entry whose labels and origin fit the call. The program's own commands pass unchecked
 * for local pages unless has_own_permissions is set. A denied entry whose origin fits refuses the
 * call.
 */
#include "framework/access_table.h"

#include "framework/core_access_grant.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The two window labels the default grant covers; the tests below treat any other label, case
// variants included, as outside it.
constexpr std::array<std::string_view, 2> program_windows = { "editor", "main" };

// A local page whose window and webview labels are the same, so entries that match by either label
// apply.
framework::PageCall local_call(std::string_view command, std::string_view window)
{
    return { command, window, window, framework::LocalOrigin {} };
}

// Same as local_call but from a remote page at a fixed https address, which the label-matching
// test expects to fit its example.com host pattern.
framework::PageCall remote_call(std::string_view command, std::string_view window)
{
    return { command, window, window, framework::RemoteCall { "https://example.com/index.html" } };
}

// value() on a failed parse throws, so a mistyped pattern fails the test here instead of yielding
// some other pattern.
framework::GlobPattern pattern(std::string_view text)
{
    return framework::GlobPattern::parse(text).value();
}

} // namespace

// Window dragging, maximize toggling and event listen/unlisten are granted to local pages of both
// windows.
TEST(CheckPageCall, AllowsTheDragRegionCommandsInBothWindows)
{
    auto const table = framework::core_default_access_table(program_windows);
    for (std::string_view window : program_windows) {
        for (std::string_view command :
             { "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize",
               "plugin:event|listen", "plugin:event|unlisten" }) {
            SCOPED_TRACE(std::string(command) + " from " + std::string(window));
            auto const result = framework::check_page_call(table, local_call(command, window));
            ASSERT_TRUE(result.has_value()) << result.error();
            // The default table has exactly one allowed entry per key, so a granted call matches a
            // one-element list.
            EXPECT_EQ(result->size(), 1u);
        }
    }
}

TEST(CheckPageCall, RefusesFrameworkCommandsOutsideTheGrant)
{
    auto const table = framework::core_default_access_table(program_windows);
    // The last command differs from a granted one only in the case of one letter, which shows that
    // command keys are compared exactly.
    for (std::string_view command :
         { "plugin:window|close", "plugin:window|hide", "plugin:global-shortcut|register",
           "plugin:global-shortcut|unregister_all", "plugin:updater|check", "plugin:app|exit",
           "plugin:window|Start_dragging" }) {
        for (std::string_view window : program_windows) {
            SCOPED_TRACE(std::string(command) + " from " + std::string(window));
            auto const result = framework::check_page_call(table, local_call(command, window));
            ASSERT_FALSE(result.has_value());
            // A refusal always names the command as the page called it.
            EXPECT_EQ(result.error(), "Command " + std::string(command) + " not allowed by ACL");
        }
    }
}

TEST(CheckPageCall, RefusesAGrantedCommandFromAnotherWindow)
{
    auto const table = framework::core_default_access_table(program_windows);
    // Window labels are matched exactly: another name, a different case, an extra suffix and the
    // empty label all miss the pattern main.
    for (std::string_view window : { "settings", "Main", "main2", "" }) {
        SCOPED_TRACE(window);
        auto const result =
            framework::check_page_call(table, local_call("plugin:window|title", window));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), "Command plugin:window|title not allowed by ACL");
    }
}

TEST(CheckPageCall, RunsTheProgramsOwnCommandsOnlyForItsOwnPages)
{
    auto const table = framework::core_default_access_table(program_windows);
    for (std::string_view command : { "app_version", "save_settings", "setup_close" }) {
        SCOPED_TRACE(command);
        auto const local = framework::check_page_call(table, local_call(command, "main"));
        ASSERT_TRUE(local.has_value()) << local.error();
        // Own commands are not looked up at all, so success carries no matched entries.
        EXPECT_TRUE(local->empty());
        // Also from a window the grant does not name: own commands are not checked.
        EXPECT_TRUE(framework::check_page_call(table, local_call(command, "other")).has_value());

        // A remote page is refused even the program's own commands.
        auto const remote = framework::check_page_call(table, remote_call(command, "main"));
        ASSERT_FALSE(remote.has_value());
        EXPECT_EQ(remote.error(), "Command " + std::string(command) + " not allowed by ACL");
    }
}

TEST(CheckPageCall, RefusesEveryCommandFromARemotePage)
{
    // The default entries all carry LocalOrigin, so a command granted to local pages still fails
    // from a remote one.
    auto const table = framework::core_default_access_table(program_windows);
    auto const result =
        framework::check_page_call(table, remote_call("plugin:window|start_dragging", "main"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "Command plugin:window|start_dragging not allowed by ACL");
}

TEST(CheckPageCall, ChecksOwnCommandsWhenTheProgramDeclaresPermissions)
{
    auto table = framework::core_default_access_table(program_windows);
    // Once the program declares permissions, its own commands go through the same lookup as plugin
    // commands.
    table.has_own_permissions = true;
    // Scope id 7 lets the test tell which entry matched.
    table.allowed["save_settings"].push_back(
        { 7, { pattern("main") }, {}, framework::LocalOrigin {} });

    auto const granted = framework::check_page_call(table, local_call("save_settings", "main"));
    ASSERT_TRUE(granted.has_value()) << granted.error();
    ASSERT_EQ(granted->size(), 1u);
    EXPECT_EQ(granted->front().scope_id, 7u);

    auto const other_window =
        framework::check_page_call(table, local_call("save_settings", "editor"));
    ASSERT_FALSE(other_window.has_value());
    EXPECT_EQ(other_window.error(), "Command save_settings not allowed by ACL");
    // app_version has no entry in this table, so it is now refused where before it passed
    // unchecked.
    EXPECT_FALSE(framework::check_page_call(table, local_call("app_version", "main")).has_value());
}

TEST(CheckPageCall, ADeniedEntryForTheCallsOriginRefusesWhateverTheLabels)
{
    auto table = framework::core_default_access_table(program_windows);
    // The denial's window pattern fits no window in use, yet main is refused: a denied entry
    // applies whenever its origin fits the call.
    table.denied["plugin:window|title"].push_back(
        { std::nullopt, { pattern("nobody") }, {}, framework::LocalOrigin {} });
    auto const result =
        framework::check_page_call(table, local_call("plugin:window|title", "main"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "Command plugin:window|title not allowed by ACL");

    // A denial for remote pages leaves the program's own pages alone.
    table.denied["plugin:window|theme"].push_back(
        { std::nullopt, { pattern("*") }, {}, framework::RemoteOrigin { pattern("https://*") } });
    EXPECT_TRUE(
        framework::check_page_call(table, local_call("plugin:window|theme", "main")).has_value());
    // The same command from a remote page fits the denial's origin and URL pattern, so it is
    // refused.
    EXPECT_FALSE(
        framework::check_page_call(table, remote_call("plugin:window|theme", "main")).has_value());
}

TEST(CheckPageCall, MatchesRemoteEntriesByUrlAndEntriesByWebviewLabel)
{
    // Entry 1 matches local calls by webview label only; entry 2 matches remote calls by window
    // label and URL.
    framework::AccessTable table;
    table.allowed["plugin:event|listen"] = {
        { 1, {}, { pattern("viewer-*") }, framework::LocalOrigin {} },
        { 2,
          { pattern("main") },
          {},
          framework::RemoteOrigin { pattern("https://example.com/*") } },
    };
    // Window main with webview viewer-1: only entry 1 fits, because entry 2 requires a remote
    // origin.
    auto by_webview = framework::PageCall { "plugin:event|listen", "main", "viewer-1",
                                            framework::LocalOrigin {} };
    auto const local = framework::check_page_call(table, by_webview);
    ASSERT_TRUE(local.has_value()) << local.error();
    ASSERT_EQ(local->size(), 1u);
    EXPECT_EQ(local->front().scope_id, 1u);

    auto const remote =
        framework::check_page_call(table, remote_call("plugin:event|listen", "main"));
    ASSERT_TRUE(remote.has_value()) << remote.error();
    ASSERT_EQ(remote->size(), 1u);
    EXPECT_EQ(remote->front().scope_id, 2u);

    auto elsewhere = remote_call("plugin:event|listen", "main");
    // A different host no longer fits entry 2's URL pattern, and entry 1 is for local pages only,
    // so nothing matches.
    elsewhere.origin = framework::RemoteCall { "https://example.org/" };
    EXPECT_FALSE(framework::check_page_call(table, elsewhere).has_value());
}

TEST(AccessRefusalText, NamesTheCommandAsCalled)
{
    EXPECT_EQ(framework::access_refusal_text("plugin:window|close"),
              "Command plugin:window|close not allowed by ACL");
    // command_key joins the plugin and command names into the plugin:name|command form that the
    // table is keyed by.
    EXPECT_EQ(framework::command_key("window", "close"), "plugin:window|close");
}
