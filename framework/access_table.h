#pragma once

#include "base/result.h"
#include "framework/glob_pattern.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The permission data of the page bridge and the check of a page's call against it. Framework
// and plug-in commands are named by keys "plugin:<plug-in>|<command>"; the program's own commands
// carry no prefix and run unchecked for its own pages unless the program declares permissions for
// them.

namespace framework {

// Entries for the program's own pages.
struct LocalOrigin {};
// Entries for pages elsewhere, whose URL the pattern matches as a whole.
struct RemoteOrigin {
    GlobPattern url;
};
using EntryOrigin = std::variant<LocalOrigin, RemoteOrigin>;

// A call from the program's own pages, or from a page at this URL.
struct RemoteCall {
    std::string url;
};
using CallOrigin = std::variant<LocalOrigin, RemoteCall>;

struct AccessEntry {
    std::optional<std::uint64_t> scope_id; // Into AccessTable::command_scopes.
    std::vector<GlobPattern> windows;
    std::vector<GlobPattern> webviews;
    EntryOrigin origin;
};

// The values a command may or may not act on, as the command's own JSON describes them.
struct AccessScope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

using AccessEntries = std::map<std::string, std::vector<AccessEntry>, std::less<>>;

struct AccessTable {
    AccessEntries allowed;
    AccessEntries denied;
    std::map<std::uint64_t, AccessScope> command_scopes;
    std::map<std::string, AccessScope, std::less<>> global_scopes;
    bool has_own_permissions = false;
};

struct PageCall {
    std::string_view command; // As called, e.g. "plugin:window|start_dragging".
    std::string_view window;  // The calling window's label.
    std::string_view webview; // The calling webview's label.
    CallOrigin origin;
};

// Checks a page's call before its command runs. A denied entry matching the call's origin
// refuses it whatever the labels; otherwise the allowed entries that match the origin and the
// window or webview label are the answer (their scope ids serve the command's scope lookup). With
// no such entry a "plugin:" command is refused, and one of the program's own only when the call
// is not local or the program declares permissions of its own; then it runs with no entries.
// A refusal is access_refusal_text(command).
Result<std::vector<AccessEntry>> check_page_call(AccessTable const& table, PageCall const& call);

// "Command " + the command as called + " not allowed by ACL".
std::string access_refusal_text(std::string_view command);

// "plugin:" + plug-in + "|" + command.
std::string command_key(std::string_view plugin, std::string_view command);

} // namespace framework
