#pragma once

#include "tests/support/temp_dir.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test {

// How the server answers one path.
struct Route {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers {};
    std::string body {};
    std::uint64_t repeat = 1; // the body sent this many times over
    // Sent with "Transfer-Encoding: chunked" in pieces of these sizes.
    std::optional<std::vector<std::size_t>> chunks {};
    // The Content-Length header's text: by default the body's length (none when chunked).
    std::optional<std::string> content_length {};
    bool stall = false; // never answers; waits until the client hangs up (at most a minute)
    // Sends the headers and the body, then nothing more, and waits until the client hangs up.
    bool stall_after_body = false;
    // No Content-Length header (and not chunked): the body ends where the connection does.
    bool without_length = false;
};

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body; // as UTF-8 text, invalid bytes replaced
    // A request of a stalling route that has not ended yet: its client still waits for the
    // answer (the server ends it when the client hangs up, or after a minute).
    bool still_open = false;

    // The first header of this name (any letter case), or none.
    std::optional<std::string> header(std::string_view name) const;
};

// A real HTTPS server on 127.0.0.1 with a certificate from a test CA made for it with openssl,
// answering from routes the test sets, and recording what it receives. Ends with the test.
class HttpsTestServer {
  public:
    HttpsTestServer();
    ~HttpsTestServer();
    HttpsTestServer(HttpsTestServer const&) = delete;
    HttpsTestServer& operator=(HttpsTestServer const&) = delete;

    // "https://127.0.0.1:<port>" followed by path.
    std::string url(std::string_view path) const;
    // The test CA's certificate, which clients must trust to reach the server.
    std::filesystem::path const& ca_file() const { return m_ca_file; }
    // A folder of the test for its own files.
    TempDir const& folder() const { return m_folder; }

    // Ends the server now: open connections break, later ones are refused.
    void stop();

    // Sets (or replaces) the answer for a path; later requests see it.
    void set_route(std::string const& path, Route const& route);
    // The requests received so far, in arrival order.
    std::vector<ReceivedRequest> requests() const;
    // Waits until at least count requests have arrived (bounded; fails the test on time-out).
    std::vector<ReceivedRequest>
    wait_for_requests(std::size_t count,
                      std::chrono::seconds limit = std::chrono::seconds(20)) const;

  private:
    void make_certificates();
    void start();
    void write_routes() const;

    TempDir m_folder;
    std::filesystem::path m_ca_file;
    std::vector<std::pair<std::string, Route>> m_routes;
    int m_pid = -1;
    int m_port = 0;
};

} // namespace test
