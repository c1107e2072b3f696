#pragma once

#include "framework/page_table.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the page server answers for a request, as pure functions of the request path, the page
// table and the program's security policy. The server itself only moves these values into the
// web engine's response.

namespace framework {

// The table key for a request path: an empty path asks for "index.html"; otherwise one leading
// "/" is dropped and the path's components (the non-empty parts between slashes, "." dropped)
// are joined with "/" behind a leading "/". So "setup.html" and "/setup.html" both give
// "/setup.html". Nothing is decoded or folded: keys compare byte for byte.
std::string page_key(std::string_view request_path);

struct FoundPage {
    std::string key; // The key that found the page: the content type and policy follow it.
    std::vector<std::uint8_t> bytes;
};

// Looks the path up, then the path + ".html", the path + "/index.html", and finally
// "index.html", each through page_key; the first that is found and decodes is the answer.
// None when all four miss.
std::optional<FoundPage> find_page(EmbeddedPageTable const& table, std::string_view request_path);

// The content type for a key's extension: ".html" text/html, ".css" text/css, ".js" and ".mjs"
// text/javascript, and the usual types of images, fonts, JSON and plain text;
// application/octet-stream for anything else.
std::string_view content_type(std::string_view key);

// The policy with the script hashes added to "script-src" and the style hashes to "style-src".
// A directive that the policy lacks is added with the sources of "default-src" (which governed
// it until then) followed by the hashes; without "default-src" either, nothing restricts that
// kind, and the policy is left as it is for it. Directives are written back joined by "; ".
std::string policy_with_hashes(std::string_view policy, std::span<PolicyHash const> hashes);

struct PageAnswer {
    int status;
    std::string content_type;
    std::vector<std::uint8_t> body;
    // The "Content-Security-Policy" header, only for HTML pages of a program with a policy.
    std::optional<std::string> content_security_policy;
};

// The whole answer to a page request. A found page is status 200 with its content type; a key
// ending in ".html" also gets the policy (when the program has one, that is when it is not
// empty) with the key's hashes from the table. When every lookup misses: status 500,
// "text/plain" and the body "page not found".
PageAnswer answer_page_request(EmbeddedPageTable const& table, std::string_view request_path,
                               std::string_view policy);

} // namespace framework
