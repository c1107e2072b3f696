/*
 * Builds the fixed grant of core commands that local pages receive, from constant tables of
 * command names grouped under plugin names. core_default_command_keys flattens every group through
 * command_key and sorts the result. core_default_access_table parses the window labels once and
 * gives each of those keys one entry carrying the patterns. is_reserved_plugin_name checks the
 * same list of group names. All data is compile-time constant, so the functions share no mutable
 * state and may be called in any order.
 */
#include "framework/core_access_grant.h"

#include "framework/plugin.h"

#include "base/verify.h"

#include <algorithm>
#include <array>

namespace framework {

namespace {

// One group of the grant: the name its commands are keyed under and a view of its command names.
// The view points into one of the constant arrays below, which live for the whole program, so the
// spans never dangle.
struct PluginCommands {
    std::string_view plugin;
    std::span<std::string_view const> commands;
};

// The order of names inside each array does not reach callers, because core_default_command_keys
// sorts the combined keys afterwards.
constexpr std::string_view app_commands[] = {
    "bundle_type",     "framework_version",         "identifier", "name", "register_listener",
    "remove_listener", "supports_multiple_windows", "version"
};

constexpr std::string_view event_commands[] = { "emit", "emit_to", "listen", "unlisten" };

constexpr std::string_view image_commands[] = { "from_bytes", "from_path", "new", "rgba", "size" };

// Names such as "new" and "set_icon" also occur in other groups; each occurrence is passed to
// command_key together with its own group's name.
constexpr std::string_view menu_commands[] = { "append",
                                               "create_default",
                                               "get",
                                               "insert",
                                               "is_checked",
                                               "is_enabled",
                                               "items",
                                               "new",
                                               "popup",
                                               "prepend",
                                               "remove",
                                               "remove_at",
                                               "set_accelerator",
                                               "set_as_app_menu",
                                               "set_as_help_menu_for_nsapp",
                                               "set_as_window_menu",
                                               "set_as_windows_menu_for_nsapp",
                                               "set_checked",
                                               "set_enabled",
                                               "set_icon",
                                               "set_text",
                                               "text" };

constexpr std::string_view path_commands[] = { "basename", "dirname",
                                               "extname",  "is_absolute",
                                               "join",     "normalize",
                                               "resolve",  "resolve_directory" };

constexpr std::string_view resources_commands[] = { "close" };

constexpr std::string_view tray_commands[] = { "get_by_id",
                                               "new",
                                               "remove_by_id",
                                               "set_icon",
                                               "set_icon_as_template",
                                               "set_icon_with_as_template",
                                               "set_menu",
                                               "set_show_menu_on_left_click",
                                               "set_temp_dir_path",
                                               "set_title",
                                               "set_tooltip",
                                               "set_visible" };

constexpr std::string_view webview_commands[] = { "get_all_webviews", "internal_toggle_devtools",
                                                  "webview_position", "webview_size" };

// The default window set's queries and maximise toggle, with "start_dragging" added.
constexpr std::string_view window_commands[] = { "activity_name",
                                                 "available_monitors",
                                                 "current_monitor",
                                                 "cursor_position",
                                                 "get_all_windows",
                                                 "inner_position",
                                                 "inner_size",
                                                 "internal_toggle_maximize",
                                                 "is_always_on_top",
                                                 "is_closable",
                                                 "is_decorated",
                                                 "is_enabled",
                                                 "is_focused",
                                                 "is_fullscreen",
                                                 "is_maximizable",
                                                 "is_maximized",
                                                 "is_minimizable",
                                                 "is_minimized",
                                                 "is_resizable",
                                                 "is_visible",
                                                 "monitor_from_point",
                                                 "outer_position",
                                                 "outer_size",
                                                 "primary_monitor",
                                                 "scale_factor",
                                                 "scene_identifier",
                                                 "start_dragging",
                                                 "theme",
                                                 "title" };

// Class template argument deduction makes this a std::array of nine PluginCommands, and each array
// converts to its group's span. These nine plugin names are exactly the ones
// is_reserved_plugin_name reports as reserved.
constexpr std::array granted = {
    PluginCommands { "app", app_commands },
    PluginCommands { "event", event_commands },
    PluginCommands { "image", image_commands },
    PluginCommands { "menu", menu_commands },
    PluginCommands { "path", path_commands },
    PluginCommands { "resources", resources_commands },
    PluginCommands { "tray", tray_commands },
    PluginCommands { "webview", webview_commands },
    PluginCommands { "window", window_commands },
};

} // namespace

// The grant's command groups are reserved: a plug-in of the same name would inherit their grants.
bool is_reserved_plugin_name(std::string_view name)
{
    // The projection compares each group's plugin name exactly and case-sensitively: "window" is
    // reserved, while "Window" and "windows" are not.
    return std::ranges::find(granted, name, &PluginCommands::plugin) != granted.end();
}

std::vector<std::string> core_default_command_keys()
{
    // One key per command of every group, taken group by group: 8 + 4 + 5 + 22 + 8 + 1 + 12 + 4 +
    // 29 keys for the groups shown.
    std::vector<std::string> keys;
    for (auto const& group : granted) {
        for (auto const command : group.commands)
            keys.push_back(command_key(group.plugin, command));
    }
    // Sorting makes the result independent of the groups' order and of each array's order, so a
    // command can be added at any place in its array.
    std::ranges::sort(keys);
    return keys;
}

AccessTable core_default_access_table(std::span<std::string_view const> window_labels)
{
    // The labels are parsed once, before the loop over keys, and the same pattern list, in the
    // order of the labels, goes into every entry. An empty span yields entries whose pattern list
    // is empty.
    std::vector<GlobPattern> windows;
    for (auto const label : window_labels) {
        auto pattern = GlobPattern::parse(label);
        // A label that GlobPattern::parse rejects, such as "main[" with its class left open, fails
        // this check instead of being skipped. The table therefore never holds fewer window
        // patterns than labels were given.
        VERIFY(pattern.has_value());
        windows.push_back(std::move(*pattern));
    }
    AccessTable table;
    for (auto& key : core_default_command_keys()) {
        // A fresh entry for each key: its first and third members are left empty and its origin is
        // LocalOrigin.
        AccessEntry entry { std::nullopt, windows, {}, LocalOrigin {} };
        // Moving the key out is fine because the key list is a temporary that lives only for the
        // loop. The value stored is a one-element vector holding that entry.
        table.allowed.insert_or_assign(std::move(key), std::vector { std::move(entry) });
    }
    return table;
}

} // namespace framework
