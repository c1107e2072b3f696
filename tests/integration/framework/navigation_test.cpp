#include "test_app.h"

#include "framework/ui_thread.h"

#include "base/release_with.h"

#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <string>

using namespace framework;
using framework_test::checks;
using framework_test::finish;
using framework_test::hidden_window;
using framework_test::test_context;

// A page tries every way of leaving for a remote address, on loopback where a server of the
// test's own counts the requests: none may come, and the page stays. Then a link to one of the
// program's own pages is followed. (The engine opens a connection ahead of a clicked link's
// navigation; a refused one sends nothing on it.)

namespace {

// The ways of leaving, as the page names them.
constexpr char const* attempts[] = { "link", "linkToNewWindow", "location", "form", "open" };

// How long a refused navigation is watched for a request: one that was let through reaches the
// loopback server within milliseconds.
constexpr auto watch_time = std::chrono::milliseconds(1000);

std::size_t next_attempt = 0;
int requests = 0;
std::string server_address;
Json own_location;

// A connection to the loopback server, read until its first bytes come: a request.
struct Connection {
    OwnedBy<GSocketConnection, g_object_unref> connection;
    char first_bytes[64] {};
};

void count_request(GObject* stream, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Connection> connection(static_cast<Connection*>(data));
    auto length = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
    if (length <= 0)
        return;
    ++requests;
    std::fprintf(stderr, "request: %.*s\n", int(length), connection->first_bytes);
}

gboolean on_incoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer)
{
    auto* connection = new Connection;
    connection->connection.reset(G_SOCKET_CONNECTION(g_object_ref(socket)));
    g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(socket)),
                              connection->first_bytes, sizeof connection->first_bytes - 1,
                              G_PRIORITY_DEFAULT, nullptr, count_request, connection);
    return TRUE;
}

// Listens on a free loopback port and counts the requests that come.
void start_server()
{
    GSocketService* service = g_socket_service_new();
    g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    g_autoptr(GSocketAddress) wanted = g_inet_socket_address_new(loopback, 0);
    g_autoptr(GSocketAddress) bound = nullptr;
    g_autoptr(GError) error = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), wanted, G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error)) {
        std::fprintf(stderr, "the loopback server did not start: %s\n", error->message);
        std::_Exit(2);
    }
    auto port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    server_address = "127.0.0.1:" + std::to_string(port);
    g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), nullptr);
    g_socket_service_start(service);
}

void try_next(App& app)
{
    if (next_attempt == std::size(attempts)) {
        // Last, the program's own page by a link: that navigation goes ahead.
        app.emit("leave", { { "how", "link" }, { "url", "listen.html" } });
        return;
    }
    auto const* how = attempts[next_attempt];
    app.emit("leave", { { "how", how }, { "url", "http://" + server_address + "/" + how } });
}

// Watches the loopback server for the attempt's request, then goes on with the next.
void watch_attempt(App& app)
{
    struct Watch {
        App& app;
        std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        [](gpointer data) -> gboolean {
            auto& watch = *static_cast<Watch*>(data);
            if (requests > 0) {
                checks.equal(requests, 0, std::string("requests after ") + attempts[next_attempt]);
                finish(watch.app);
                return G_SOURCE_REMOVE;
            }
            if (std::chrono::steady_clock::now() - watch.started < watch_time)
                return G_SOURCE_CONTINUE;
            ++next_attempt;
            try_next(watch.app);
            return G_SOURCE_REMOVE;
        },
        new Watch { app }, [](gpointer data) { delete static_cast<Watch*>(data); });
}

bool handle_navigation_page(Invocation& invocation)
{
    auto& app = invocation.app();
    auto const command = invocation.command();
    if (command != "ready" && command != "tried" && command != "listening")
        return false;
    auto location = invocation.payload().value("location", Json());
    invocation.resolve(nullptr);
    if (command == "ready") {
        own_location = location;
        try_next(app);
    } else if (command == "tried") {
        checks.equal(location, own_location, "the page's address after an attempt");
        watch_attempt(app);
    } else {
        checks.equal(next_attempt, std::size(attempts), "attempts made before the own page");
        finish(app);
    }
    return true;
}

void run_navigation_scenario()
{
    framework_test::end_after_seconds(60, "the navigation attempts");
    start_server();
    Builder builder;
    builder.invoke_handler(handle_navigation_page);
    framework_test::run_app(builder,
                            test_context({ hidden_window("main", "navigate.html", 300, 200) }));
}

} // namespace

TEST(Navigation, APageCannotLeaveForAnotherAddressButFollowsALinkToAnOwnPage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_navigation_scenario(), testing::ExitedWithCode(0), "");
}
