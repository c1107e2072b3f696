/*
 * Runs one HTTPS request through libcurl's easy interface and streams the answer to a caller's
 * sink. A Transfer record on https_request's stack is shared by the header, body and progress
 * callbacks. They record the last arrival time, the announced content length, an error status, a
 * sink error and a stall. After curl_easy_perform, https_request reads those flags to choose the
 * failure text or the returned status. Process-wide curl setup happens once, before the first
 * handle is made.
 */
#include "framework/updater/https_client.h"

#include "base/ascii.h"
#include "base/release_with.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace framework::updater {

namespace {

struct Transfer {
    CURL* handle = nullptr;
    BodySink const* sink = nullptr;
    bool error_status = false;
    std::optional<std::uint64_t> content_length;
    std::optional<std::string> sink_error;
    std::optional<std::chrono::seconds> stall_limit;
    std::chrono::steady_clock::time_point last_arrival = std::chrono::steady_clock::now();
    bool stalled = false;
};

using CurlPtr = OwnedBy<CURL, curl_easy_cleanup>;
using CurlListPtr = OwnedBy<curl_slist, curl_slist_free_all>;

} // namespace

bool header_names_equal(std::string_view a, std::string_view b)
{
    return equal_ignoring_ascii_case(a, b);
}

bool is_https_url(std::string_view url)
{
    return url.size() > 8 && header_names_equal(url.substr(0, 8), "https://");
}

// At most 19 digits keeps the value below 2^64: the largest, 9999999999999999999, is under
// 18446744073709551615, so the loop cannot overflow. A minus sign, inner spaces or any other
// character gives no length.
static std::optional<std::uint64_t> parse_content_length(std::string_view value)
{
    if (value.starts_with('+'))
        value.remove_prefix(1);
    if (value.empty() || value.size() > 19)
        return std::nullopt;
    std::uint64_t length = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return length;
}

static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.last_arrival = std::chrono::steady_clock::now();
    auto line = std::string_view(data, size * count);
    // A new status line starts the headers of the next response of a redirect chain.
    if (line.starts_with("HTTP/")) {
        transfer.content_length.reset();
        // Returning the full size tells curl the line was taken; any other count would end the
        // transfer.
        return size * count;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos &&
        header_names_equal(trim_ascii(line.substr(0, colon)), "content-length"))
        transfer.content_length = parse_content_length(trim_ascii(line.substr(colon + 1)));
    return size * count;
}

static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.last_arrival = std::chrono::steady_clock::now();
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    // The body of an error answer is not the resource: leave it unread.
    if (status < 200 || status > 299) {
        // The flag lets https_request tell this deliberate stop from a real failure and return the
        // status instead.
        transfer.error_status = true;
        return CURL_WRITEFUNC_ERROR;
    }
    auto chunk = std::span(reinterpret_cast<std::uint8_t const*>(data), size * count);
    // The content length is whatever the last header block announced, so after a redirect it is
    // the final response's, or none.
    auto accepted = (*transfer.sink)(chunk, transfer.content_length);
    if (!accepted) {
        transfer.sink_error = std::move(accepted).error();
        return CURL_WRITEFUNC_ERROR;
    }
    return chunk.size();
}

// Called about once a second while the transfer waits, and after each arrival.
static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.stall_limit &&
        std::chrono::steady_clock::now() - transfer.last_arrival >= *transfer.stall_limit) {
        transfer.stalled = true;
        return 1; // ends the transfer
    }
    return 0;
}

static void initialize_curl_once()
{
    static std::once_flag once;
    // call_once runs curl_global_init exactly once, even when several threads send requests at the
    // same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result<HttpsResponse> https_request(HttpsRequest const& request, BodySink const& sink)
{
    if (!is_https_url(request.url))
        return fail("Request to " + request.url + " failed: only https addresses are allowed");
    initialize_curl_once();
    CurlPtr curl(curl_easy_init());
    if (!curl)
        return fail("Request to " + request.url + " failed: the HTTP client could not be made");

    CurlListPtr header_list;
    for (auto const& [name, value] : request.headers) {
        auto line = name + ": " + value;
        // curl_slist_append returns the new list head, or null with the old list left intact. On
        // null the old list is still owned by header_list and is freed on return.
        auto* extended = curl_slist_append(header_list.get(), line.c_str());
        if (!extended)
            return fail("Request to " + request.url + " failed: out of memory");
        // The new head includes the old nodes, so ownership passes without freeing anything:
        // release first, then adopt the new head.
        header_list.release();
        header_list.reset(extended);
    }

    auto* handle = curl.get();
    // transfer and error_buffer must live until curl_easy_perform returns, since curl holds
    // pointers to both.
    Transfer transfer;
    transfer.handle = handle;
    transfer.sink = &sink;
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // An empty proxy text keeps proxy variables of the environment out.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (request.ca_file) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, request.ca_file->c_str());
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    }
    if (request.timeout)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
    if (request.stall_limit) {
        transfer.stall_limit = request.stall_limit;
        // The connection and the TLS handshake within the same limit; then the progress
        // callback watches for arrivals.
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                         static_cast<long>(request.stall_limit->count()));
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    }
    if (request.post_body) {
        // POSTFIELDS does not copy the body, so request must stay alive through the perform. The
        // explicit size lets the body contain zero bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.post_body->data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.post_body->size()));
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    // The clock restarts here so that the time spent setting options does not count toward the
    // stall limit.
    transfer.last_arrival = std::chrono::steady_clock::now();
    auto code = curl_easy_perform(handle);
    // Sink errors and stalls are checked first because they also make curl_easy_perform fail, with
    // a write or abort code whose curl text would hide the real reason.
    if (transfer.sink_error)
        return fail(std::move(*transfer.sink_error));
    if (transfer.stalled)
        return fail("Request to " + request.url + " failed: no data arrived for " +
                    std::to_string(transfer.stall_limit->count()) + " s");
    // curl reports a redirect to another scheme as an unsupported protocol. A differing effective
    // URL tells that case apart from a refusal of the requested address itself.
    if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        char* effective = nullptr;
        curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
        if (effective != nullptr && request.url != effective)
            return fail("Request to " + request.url +
                        " failed: it was redirected to an address that is not https: " + effective);
    }
    // A body refused in on_body because of an error status also fails the perform; that case falls
    // through and returns the status as a response.
    if (code != CURLE_OK && !transfer.error_status) {
        std::string reason = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
        return fail("Request to " + request.url + " failed: " + reason);
    }
    HttpsResponse response;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

} // namespace framework::updater
