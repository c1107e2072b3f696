#pragma once

#include "base/result.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace quillmark::services {

// The usage server: scheme and host (reports go to its "/api/usage"), and the list of root
// certificates its certificate is checked against.
struct UsageServer {
    std::string address;
    std::filesystem::path ca_file;
};

// The compact JSON report {"event":…,"event_id":…,"installation_id":…,"version":…}.
std::string usage_report_body(std::string const& event, std::string const& event_id,
                              std::string const& installation_id, std::string const& version);

// POSTs body as "application/json" to the server's "/api/usage" and waits for the answer's head
// (timeout bounds the whole request). The answer is not read. Fails with "Request to <url>
// failed: <reason>" or "Usage report answered with status: <status>".
Result<> post_usage_report(UsageServer const& server, std::string const& body,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace quillmark::services
