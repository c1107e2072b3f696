/*
 * Drives an HTTPS server script run by python3 as a child process. It makes a throwaway CA and a
 * server certificate with openssl in a temporary folder, writes the routes as JSON, spawns the
 * script and reads the port from the first line of its output. Tests change the answers through
 * set_route, which rewrites routes.json, and read what arrived by parsing requests.log, one JSON
 * object per line. The constructor's order matters: the certificates and the routes file must
 * exist before the script starts. stop kills and reaps the child, and the destructor calls it.
 */
#include "tests/support/https_test_server.h"

#include "tests/support/poll_until.h"
#include "tests/support/run_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test {

using Json = nlohmann::json;

std::optional<std::string> ReceivedRequest::header(std::string_view name) const
{
    // Lowercases byte by byte, so "content-type" matches "Content-Type"; the first match in
    // received order wins.
    auto lower = [](std::string text) {
        for (auto& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (auto const& [key, value] : headers)
        if (lower(key) == lower(std::string(name)))
            return value;
    return std::nullopt;
}

void HttpsTestServer::make_certificates()
{
    auto path = [&](char const* name) { return (m_folder / name).string(); };
    m_ca_file = m_folder / "ca.pem";
    m_folder.write("server.ext",
                   "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    std::vector<std::vector<std::string>> const steps {
        { "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
          "-nodes", "-days", "2", "-subj", "/CN=Quillmark Test CA", "-keyout", path("ca.key"),
          "-out", path("ca.pem") },
        { "openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
          "-subj", "/CN=127.0.0.1", "-keyout", path("server.key"), "-out", path("server.csr") },
        { "openssl", "x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey",
          path("ca.key"), "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"), "-out",
          path("server.pem") },
    };
    for (auto const& step : steps) {
        std::string ignored;
        ASSERT_EQ(run_command(step, &ignored), 0) << "openssl failed: " << step[1];
    }
}

HttpsTestServer::HttpsTestServer()
{
    make_certificates();
    write_routes();
    start();
}

void HttpsTestServer::start()
{
    std::string script = QUILLMARK_TEST_SUPPORT_DIR "/https_test_server.py";
    std::vector<std::string> texts { "/usr/bin/python3",
                                     script,
                                     "--cert",
                                     (m_folder / "server.pem").string(),
                                     "--key",
                                     (m_folder / "server.key").string(),
                                     "--routes",
                                     (m_folder / "routes.json").string(),
                                     "--log",
                                     (m_folder / "requests.log").string() };
    // argv points into texts, which must outlive posix_spawn; the trailing null ends the list.
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the child except as the dup2'd stdout, since dup2
    // clears close-on-exec on the new descriptor.
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = 0;
    int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets read return end of file once the child closes its
    // stdout, instead of blocking.
    close(out[1]);
    ASSERT_EQ(error, 0) << "python3 could not start";
    m_pid = pid;

    // The first line of its output is the port; bounded wait.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls in 200 ms slices until a newline arrives, the pipe ends or fails, or 20 seconds pass.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready { out[0], POLLIN, 0 };
        if (poll(&ready, 1, 200) <= 0)
            continue;
        char buffer[64];
        auto count = read(out[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(count));
    }
    close(out[0]);
    ASSERT_NE(line.find('\n'), std::string::npos) << "the test server did not report its port";
    // stoi stops at the newline, so "43817\n" gives 43817; anything read after the newline is
    // dropped.
    m_port = std::stoi(line);
}

HttpsTestServer::~HttpsTestServer()
{
    stop();
}

void HttpsTestServer::stop()
{
    // m_pid is -1 before a successful spawn and after a stop, so stopping twice does nothing.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    int status = 0;
    // Retries waitpid after a signal interruption so the child is reaped.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

std::string HttpsTestServer::url(std::string_view path) const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

void HttpsTestServer::set_route(std::string const& path, Route const& route)
{
    // A replaced route moves to the end of m_routes, and every route is written again.
    std::erase_if(m_routes, [&](auto const& entry) { return entry.first == path; });
    m_routes.emplace_back(path, route);
    write_routes();
}

void HttpsTestServer::write_routes() const
{
    Json routes = Json::object();
    for (std::size_t index = 0; index < m_routes.size(); ++index) {
        auto const& [path, route] = m_routes[index];
        // Body files are named by position, and that position changes when a route is replaced. So
        // every body is rewritten each time to match its entry.
        auto body_name = "body-" + std::to_string(index);
        m_folder.write(body_name, route.body);
        Json entry { { "status", route.status },
                     { "body_file", (m_folder / body_name).string() },
                     { "repeat", route.repeat },
                     { "stall", route.stall },
                     { "stall_after_body", route.stall_after_body },
                     { "without_length", route.without_length } };
        entry["headers"] = Json::array();
        for (auto const& [name, value] : route.headers)
            entry["headers"].push_back({ name, value });
        if (route.chunks)
            entry["chunks"] = *route.chunks;
        if (route.content_length)
            entry["content_length"] = *route.content_length;
        routes[path] = entry;
    }
    // Replace the file whole, so the server never reads half of it.
    m_folder.write("routes.json.new", routes.dump());
    // A rename within one folder replaces routes.json in a single step.
    std::filesystem::rename(m_folder / "routes.json.new", m_folder / "routes.json");
}

std::vector<ReceivedRequest> HttpsTestServer::requests() const
{
    std::vector<ReceivedRequest> received;
    // Maps each request's serial to its index in received, so a later "ended" line can find it.
    std::map<std::int64_t, std::size_t> by_serial;
    std::istringstream log(m_folder.read("requests.log"));
    for (std::string line; std::getline(log, line);) {
        // With exceptions off, a malformed line comes back discarded instead of throwing.
        auto entry = Json::parse(line, nullptr, false);
        if (entry.is_discarded())
            continue; // a line still being written
        // The end of a stalled request comes as a line of its own, naming the request's serial.
        if (entry.contains("ended")) {
            if (auto found = by_serial.find(entry["ended"]); found != by_serial.end())
                received[found->second].still_open = false;
            continue;
        }
        // still_open starts from "stalled"; for example, lines {serial 3, stalled true} and then
        // {ended 3} give one request with still_open false.
        ReceivedRequest request {
            entry["method"], entry["path"], {}, entry["body"], entry["stalled"]
        };
        for (auto const& header : entry["headers"])
            request.headers.emplace_back(header[0], header[1]);
        by_serial[entry["serial"]] = received.size();
        received.push_back(std::move(request));
    }
    return received;
}

std::vector<ReceivedRequest> HttpsTestServer::wait_for_requests(std::size_t count,
                                                                std::chrono::seconds limit) const
{
    std::vector<ReceivedRequest> received;
    poll_until(
        [&] {
            // Rereads the whole log on each poll, so received holds the last snapshot even on
            // time-out.
            received = requests();
            return received.size() >= count;
        },
        limit);
    EXPECT_GE(received.size(), count) << "the test server did not receive the requests in time";
    return received;
}

} // namespace test
