/*
 * Builds the JSON body of a usage report and sends it by HTTPS POST to the usage server, judging
 * the answer by its status alone. usage_report_body produces the text that post_usage_report
 * sends, and the two share no state.
 */
#include "app/services/usage_report.h"

#include "framework/updater/https_client.h"

#include <nlohmann/json.hpp>

namespace quillmark::services {

std::string usage_report_body(std::string const& event, std::string const& event_id,
                              std::string const& installation_id, std::string const& version)
{
    // ordered_json keeps members in the order written, so the body reads event, event_id,
    // installation_id, version rather than sorted by key.
    nlohmann::ordered_json report { { "event", event },
                                    { "event_id", event_id },
                                    { "installation_id", installation_id },
                                    { "version", version } };
    // Compact output with no line breaks, non-ASCII kept as UTF-8, and invalid UTF-8 replaced by
    // U+FFFD instead of throwing.
    return report.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<> post_usage_report(UsageServer const& server, std::string const& body,
                           std::chrono::milliseconds timeout)
{
    auto address = server.address;
    while (address.ends_with('/'))
        address.pop_back();
    framework::updater::HttpsRequest request {
        .url = address + "/api/usage",
        .headers = { { "Content-Type", "application/json" } },
        .post_body = body,
        .timeout = timeout,
        .ca_file = server.ca_file.empty() ? std::nullopt : std::optional(server.ca_file),
        .stall_limit = std::nullopt,
    };
    auto response = TRY(framework::updater::https_request(
        request, [](std::span<std::uint8_t const>, std::optional<std::uint64_t>) -> Result<> {
            return {};
        }));
    // Only 200 to 299 count as success, e.g. 204 passes and 301 fails.
    if (response.status < 200 || response.status > 299)
        return fail("Usage report answered with status: " + std::to_string(response.status));
    return {};
}

} // namespace quillmark::services
