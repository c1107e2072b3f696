/*
 * Serves the program's pages to the web engine under the app scheme and builds the addresses that
 * lead there. register_page_server hands the engine a PageServer that refers to the page table and
 * the policy. For each request the engine calls answer_request on the UI thread, which asks
 * answer_page_request for the status, type, body and optional policy and turns them into a
 * response stream. The engine deletes the PageServer through the destroy function when it lets go
 * of the scheme.
 */
#include "framework/internal/page_server.h"

#include "framework/app.h"
#include "framework/internal/gobject_ptr.h"
#include "framework/page_server_rules.h"
#include "framework/ui_thread.h"

#include "base/verify.h"

#include <libsoup/soup.h>

namespace framework {

// The bridge posts messages to the web engine and opens no connection, so this origin is
// answered by nothing: it only names the bridge in the policy's connect-src.
std::string_view ipc_origin()
{
    return "ipc://localhost";
}

} // namespace framework

namespace framework::internal {

static constexpr std::string_view page_scheme = "app";
static constexpr std::string_view page_origin = "app://localhost";

std::string page_uri(std::string_view url)
{
    auto uri = std::string(page_origin);
    if (!url.starts_with('/'))
        uri += '/';
    return uri + std::string(url);
}

bool is_local_page(std::string_view uri)
{
    return uri.starts_with(page_scheme) && uri.substr(page_scheme.size()).starts_with("://");
}

namespace {

// Holds references only: the registration carries no copy of the table or the policy.
struct PageServer {
    EmbeddedPageTable const& pages;
    std::string const& policy;
};

} // namespace

// Every page of the table is UTF-8 text; saying so keeps a page without a charset declaration
// from being read as Latin-1.
static std::string response_content_type(std::string_view content_type)
{
    if (content_type.starts_with("text/"))
        return std::string(content_type) + "; charset=utf-8";
    return std::string(content_type);
}

static void answer_request(WebKitURISchemeRequest* request, gpointer data)
{
    VERIFY(on_ui_thread());
    auto const& server = *static_cast<PageServer const*>(data);
    auto answer = answer_page_request(server.pages, webkit_uri_scheme_request_get_path(request),
                                      server.policy);

    // The length is taken before the body is moved out of the answer.
    auto length = static_cast<gint64>(answer.body.size());
    // The body is moved to the heap so the GBytes can borrow its data without a copy; the free
    // function deletes the vector when the last reference to the bytes goes.
    auto* body = new std::vector<std::uint8_t>(std::move(answer.body));
    OwnedBy<GBytes, g_bytes_unref> bytes(g_bytes_new_with_free_func(
        body->data(), body->size(),
        [](gpointer owner) { delete static_cast<std::vector<std::uint8_t>*>(owner); }, body));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                          nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(),
                                                response_content_type(answer.content_type).c_str());
    // Only answers that carry a policy get the header; the others go out with no extra headers.
    if (answer.content_security_policy) {
        auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    answer.content_security_policy->c_str());
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    }
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void register_page_server(WebKitWebContext* context, EmbeddedPageTable const& pages,
                          std::string const& policy)
{
    std::string scheme(page_scheme);
    webkit_web_context_register_uri_scheme(
        context, scheme.c_str(), answer_request, new PageServer { pages, policy },
        [](gpointer server) { delete static_cast<PageServer*>(server); });
    // A secure context, like a page served over HTTPS.
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), scheme.c_str());
}

} // namespace framework::internal
