/*
 * Checks a page's call to a command against an access table's allowed and denied entries, keyed by
 * command name. matching_entries first looks for a denied entry whose origin fits the call and
 * then collects the allowed entries that fit its origin and its labels. check_page_call returns
 * those entries, or decides, from the kind of command and call, whether an empty answer still lets
 * the command run.
 */
#include "framework/access_table.h"

#include "framework/internal/plugin_command.h"

#include <algorithm>

namespace framework {

// A local entry matches only local calls, and a remote entry matches only remote calls whose URL
// its pattern matches; std::get cannot throw because EntryOrigin has only these two alternatives.
static bool origin_matches(EntryOrigin const& entry, CallOrigin const& call)
{
    if (std::holds_alternative<LocalOrigin>(entry))
        return std::holds_alternative<LocalOrigin>(call);
    auto const* remote_call = std::get_if<RemoteCall>(&call);
    return remote_call && std::get<RemoteOrigin>(entry).url.matches(remote_call->url);
}

static bool any_matches(std::vector<GlobPattern> const& patterns, std::string_view label)
{
    return std::ranges::any_of(patterns,
                               [&](GlobPattern const& pattern) { return pattern.matches(label); });
}

static std::vector<AccessEntry> const* entries_for(AccessEntries const& map,
                                                   std::string_view command)
{
    // The transparent comparator lets a string_view be looked up without building a string.
    auto const found = map.find(command);
    return found == map.end() ? nullptr : &found->second;
}

// The allowed entries that match the call; none when a denied entry matches its origin.
static std::vector<AccessEntry> matching_entries(AccessTable const& table, PageCall const& call)
{
    // A denied entry ignores the window and webview labels; a matching origin alone refuses the
    // call.
    if (auto const* denied = entries_for(table.denied, call.command)) {
        if (std::ranges::any_of(*denied, [&](AccessEntry const& entry) {
                return origin_matches(entry.origin, call.origin);
            }))
            return {};
    }
    std::vector<AccessEntry> kept;
    if (auto const* allowed = entries_for(table.allowed, call.command)) {
        for (auto const& entry : *allowed) {
            // Either label matching is enough, and every matching entry is kept, in table order.
            if (origin_matches(entry.origin, call.origin) &&
                (any_matches(entry.webviews, call.webview) ||
                 any_matches(entry.windows, call.window)))
                kept.push_back(entry);
        }
    }
    return kept;
}

Result<std::vector<AccessEntry>> check_page_call(AccessTable const& table, PageCall const& call)
{
    auto kept = matching_entries(table, call);
    if (!kept.empty())
        return kept;
    bool const plugin_command = internal::is_plugin_command(call.command);
    bool const local = std::holds_alternative<LocalOrigin>(call.origin);
    // An empty success is left only for the program's own, unprefixed command called locally while
    // the table declares no permissions of its own.
    if (plugin_command || !local || table.has_own_permissions)
        return fail(access_refusal_text(call.command));
    return kept;
}

std::string access_refusal_text(std::string_view command)
{
    return "Command " + std::string(command) + " not allowed by ACL";
}

std::string command_key(std::string_view plugin, std::string_view command)
{
    return "plugin:" + std::string(plugin) + "|" + std::string(command);
}

} // namespace framework
