#pragma once

#include "base/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace framework::updater {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Receives each chunk of the body as it arrives, with the content length the response announced
// (a decimal number, optionally after one "+"; none when absent or malformed). Returning an
// error stops the transfer and fails it with that text.
using BodySink = std::function<Result<>(std::span<std::uint8_t const> chunk,
                                        std::optional<std::uint64_t> content_length)>;

struct HttpsRequest {
    std::string url;
    Headers headers;
    std::optional<std::string> post_body;             // a POST with this body, else a GET
    std::optional<std::chrono::milliseconds> timeout; // for the whole request; none: unbounded
    // The certificates to trust instead of the system trust store.
    std::optional<std::filesystem::path> ca_file;
    // Ends the request when nothing of the answer arrives for this long; none: it may wait forever.
    std::optional<std::chrono::seconds> stall_limit;
};

struct HttpsResponse {
    long status = 0;
};

// Whether url starts with "https://", in any letter case.
bool is_https_url(std::string_view url);

// Header names compare without regard to ASCII letter case.
bool header_names_equal(std::string_view a, std::string_view b);

// Performs one request over HTTPS only (other addresses fail at once): redirects are followed to
// https addresses only, no proxy is used, servers are verified against the trust store. The body
// goes to sink. Fails with "Request to <url> failed: <reason>" (the connection, TLS, the timeout,
// "it was redirected to an address that is not https: <address>", "no data arrived for <N> s"
// for a stalled answer) or with the sink's own text. A
// status outside 200 to 299 is not a failure here: it is returned, and the body of such an answer
// is not handed to sink.
Result<HttpsResponse> https_request(HttpsRequest const& request, BodySink const& sink);

} // namespace framework::updater
