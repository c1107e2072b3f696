/*
 * Builds the answer to a page request. page_key turns paths into table keys, find_page tries four
 * candidate keys against the embedded table, and content_type maps the found key's extension. For
 * HTML pages, policy_with_hashes splits the program's policy into directives and appends the
 * table's script and style hash sources. answer_page_request chains these steps into one answer.
 */
#include "framework/page_server_rules.h"

#include "base/ascii.h"

#include <algorithm>
#include <array>
#include <utility>

namespace framework {

std::string page_key(std::string_view request_path)
{
    std::string_view path = request_path.empty() ? "index.html" : request_path;
    if (path.starts_with('/'))
        path.remove_prefix(1);
    std::string key;
    while (!path.empty()) {
        // find gives npos when no slash remains, so min makes the last component run to the end of
        // the path.
        auto const end = std::min(path.find('/'), path.size());
        auto const component = path.substr(0, end);
        // Removing end + 1 drops the slash as well; min stops the last component from running past
        // the size.
        path.remove_prefix(std::min(end + 1, path.size()));
        // Empty components come from doubled or trailing slashes ("a//b/" gives "/a/b"); ".." is
        // not resolved and stays a component.
        if (component.empty() || component == ".")
            continue;
        key += '/';
        key += component;
    }
    // A path of only slashes and dots, such as "/./", leaves no component and maps to the root key
    // "/".
    return key.empty() ? "/" : key;
}

std::optional<FoundPage> find_page(EmbeddedPageTable const& table, std::string_view request_path)
{
    std::string const path(request_path);
    // For "docs" the keys tried are "/docs", "/docs.html", "/docs/index.html", then "/index.html".
    for (auto const& candidate :
         { path, path + ".html", path + "/index.html", std::string("index.html") }) {
        auto key = page_key(candidate);
        // An entry whose stream does not decode counts as a miss, and the next candidate is tried.
        if (auto bytes = table.get_page(key))
            return FoundPage { std::move(key), std::move(*bytes) };
    }
    return std::nullopt;
}

std::string_view content_type(std::string_view key)
{
    struct Type {
        std::string_view extension;
        std::string_view content_type;
    };
    // Matching is by suffix and is case-sensitive, so "/logo.PNG" falls through to the
    // octet-stream default.
    static constexpr std::array types = {
        Type { ".html", "text/html" },        Type { ".css", "text/css" },
        Type { ".js", "text/javascript" },    Type { ".mjs", "text/javascript" },
        Type { ".json", "application/json" }, Type { ".svg", "image/svg+xml" },
        Type { ".png", "image/png" },         Type { ".jpg", "image/jpeg" },
        Type { ".jpeg", "image/jpeg" },       Type { ".gif", "image/gif" },
        Type { ".webp", "image/webp" },       Type { ".ico", "image/vnd.microsoft.icon" },
        Type { ".woff", "font/woff" },        Type { ".woff2", "font/woff2" },
        Type { ".txt", "text/plain" },
    };
    for (auto const& type : types) {
        if (key.ends_with(type.extension))
            return type.content_type;
    }
    return "application/octet-stream";
}

static constexpr std::string_view blanks = " \t\n\r\f";

// Splits at each ';', trims blanks and drops empty pieces, so "a ;; b " gives "a" and "b".
static std::vector<std::string> directives_of(std::string_view policy)
{
    std::vector<std::string> directives;
    while (!policy.empty()) {
        auto const end = std::min(policy.find(';'), policy.size());
        if (auto const directive = trim_ascii(policy.substr(0, end), blanks); !directive.empty())
            directives.emplace_back(directive);
        policy.remove_prefix(std::min(end + 1, policy.size()));
    }
    return directives;
}

// Directive names compare without regard to ASCII case.
static bool has_name(std::string_view directive, std::string_view name)
{
    // The name runs up to the first blank, or is the whole directive when it has none.
    auto const directive_name = directive.substr(0, directive.find_first_of(blanks));
    return equal_ignoring_ascii_case(directive_name, name);
}

static void add_sources(std::vector<std::string>& directives, std::string_view name,
                        std::span<PolicyHash const> hashes, PolicyHashKind kind)
{
    // Each source carries a leading space so the list can be appended directly after a directive's
    // text.
    std::string sources;
    for (auto const& hash : hashes) {
        if (hash.kind != kind)
            continue;
        sources += ' ';
        sources += hash.source;
    }
    if (sources.empty())
        return;
    auto const named = [&](std::string_view wanted) {
        return std::ranges::find_if(
            directives, [&](std::string const& directive) { return has_name(directive, wanted); });
    };
    // A directive the policy already has keeps its own sources, and the hashes follow them.
    if (auto directive = named(name); directive != directives.end()) {
        *directive += sources;
        return;
    }
    if (auto fallback = named("default-src"); fallback != directives.end()) {
        // Everything after the name, leading blank included, is copied, so "default-src 'self'"
        // with one script hash adds "script-src 'self'" followed by that hash.
        auto const default_sources =
            std::string_view(*fallback).substr(std::string_view("default-src").size());
        directives.push_back(std::string(name) + std::string(default_sources) + sources);
    }
}

std::string policy_with_hashes(std::string_view policy, std::span<PolicyHash const> hashes)
{
    auto directives = directives_of(policy);
    // Scripts go first, so when both directives are built from default-src, script-src ends up
    // before style-src at the end.
    add_sources(directives, "script-src", hashes, PolicyHashKind::Script);
    add_sources(directives, "style-src", hashes, PolicyHashKind::Style);
    // The original separators and spacing are not kept: the directives are rejoined with "; ".
    std::string result;
    for (auto const& directive : directives) {
        if (!result.empty())
            result += "; ";
        result += directive;
    }
    return result;
}

PageAnswer answer_page_request(EmbeddedPageTable const& table, std::string_view request_path,
                               std::string_view policy)
{
    auto found = find_page(table, request_path);
    if (!found) {
        constexpr std::string_view text = "page not found";
        return { 500, "text/plain", { text.begin(), text.end() }, std::nullopt };
    }
    PageAnswer answer { 200, std::string(content_type(found->key)), std::move(found->bytes),
                        std::nullopt };
    // The found key decides, so "docs" served from "/docs.html" gets the header; a policy made
    // only of blanks counts as none.
    if (found->key.ends_with(".html") && !trim_ascii(policy, blanks).empty())
        answer.content_security_policy =
            policy_with_hashes(policy, table.page_policy_hashes(found->key));
    return answer;
}

} // namespace framework
