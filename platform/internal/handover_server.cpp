/*
 * Runs the receiving side of single-instance hand-over. listen binds a non-blocking unix stream
 * socket at the given path, and the server's accept source takes pending connections on the
 * default main context. Each connection from a peer of the same user becomes a Connection with its
 * own fd source. read_from collects the 8-byte header and then exactly the announced payload, and
 * finish decodes it, answers with one byte and passes the Handover to the callback. A Connection
 * stays in m_connections until drop erases it, and its address is the source's user data.
 */
#include "platform/internal/handover_server.h"

#include "platform/internal/handover_message.h"
#include "platform/internal/instance_folder.h"
#include "platform/internal/peer_user.h"

#include "base/verify.h"

#include <glib-unix.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace platform::internal {

// received holds the header bytes and then the payload bytes; payload_length stays empty until the
// full header has been decoded.
struct HandoverServer::Connection {
    HandoverServer* server = nullptr;
    UniqueFd fd;
    GlibSource source;
    std::string received;
    std::optional<std::uint32_t> payload_length;
};

Result<std::unique_ptr<HandoverServer>> HandoverServer::listen(UniqueFd lock,
                                                               std::filesystem::path socket_path,
                                                               HandoverCallback on_handover)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    auto const& path = socket_path.native();
    // The path and its terminating NUL must fit in sun_path, hence the strict less-than; the
    // memcpy copies size() + 1 bytes.
    VERIFY(path.size() < sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.is_open())
        return fail(instance_os_failure_text("socket", errno));
    // ENOENT only means no earlier socket file exists, so binding can go ahead.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return fail(instance_os_failure_text("socket", errno));
    if (bind(listener.get(), reinterpret_cast<sockaddr const*>(&address), sizeof(address)) != 0 ||
        ::listen(listener.get(), SOMAXCONN) != 0)
        return fail(instance_os_failure_text("socket", errno));

    return std::unique_ptr<HandoverServer>(new HandoverServer(
        std::move(lock), std::move(socket_path), std::move(listener), std::move(on_handover)));
}

HandoverServer::HandoverServer(UniqueFd lock, std::filesystem::path socket_path, UniqueFd listener,
                               HandoverCallback on_handover)
    : m_lock(std::move(lock)), m_socket_path(std::move(socket_path)),
      m_on_handover(std::move(on_handover)), m_listener(std::move(listener))
{
    // m_accept_source is declared after m_listener, so it is destroyed first and the source is
    // removed before the listening fd closes.
    m_accept_source = GlibSource(g_unix_fd_add(
        m_listener.get(), G_IO_IN,
        [](gint, GIOCondition, gpointer self) -> gboolean {
            static_cast<HandoverServer*>(self)->accept_pending();
            return G_SOURCE_CONTINUE;
        },
        this));
}

HandoverServer::~HandoverServer()
{
    // Still holding the lock here, so the file removed is our own socket.
    unlink(m_socket_path.c_str());
}

void HandoverServer::accept_pending()
{
    // Loops until accept4 fails, which happens when the non-blocking listener has nothing left, so
    // one wakeup takes every queued peer.
    for (;;) {
        UniqueFd fd(accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd.is_open())
            return;
        // A peer of another user is closed when fd leaves scope at continue.
        if (!peer_is_same_user(fd.get()))
            continue;
        auto connection = std::make_unique<Connection>();
        connection->server = this;
        connection->fd = std::move(fd);
        connection->source = GlibSource(g_unix_fd_add(
            connection->fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
            [](gint, GIOCondition, gpointer data) -> gboolean {
                auto& connection = *static_cast<Connection*>(data);
                return connection.server->read_from(connection) ? G_SOURCE_CONTINUE
                                                                : G_SOURCE_REMOVE;
            },
            connection.get()));
        // The list owns each Connection through a unique_ptr, so the address given to the source
        // stays fixed until drop erases it.
        m_connections.push_back(std::move(connection));
    }
}

void HandoverServer::drop(Connection& connection)
{
    // Only called from the connection's own callback, which then ends its source.
    connection.source.forget();
    // forget comes first because the callback's G_SOURCE_REMOVE makes GLib remove the source, and
    // the GlibSource destructor would otherwise remove it again. Erasing destroys the Connection
    // and closes its fd, so the reference must not be used after this.
    std::erase_if(m_connections, [&](auto const& entry) { return entry.get() == &connection; });
}

bool HandoverServer::read_from(Connection& connection)
{
    for (;;) {
        // The header is decoded once, as soon as all 8 bytes are in. Until then wanted is only the
        // header size, so recv cannot read past the header.
        if (!connection.payload_length && connection.received.size() == handover_header_size) {
            auto length = decode_handover_header(connection.received);
            if (!length) {
                drop(connection);
                return false;
            }
            connection.payload_length = *length;
        }
        // For example, a 20-byte payload gives wanted 28, and each recv asks for at most 28 −
        // received.size(), so no bytes beyond the frame are read.
        std::size_t wanted = handover_header_size + connection.payload_length.value_or(0);
        if (connection.payload_length && connection.received.size() == wanted)
            return finish(connection);

        char buffer[64 * 1024];
        auto count = std::min(sizeof(buffer), wanted - connection.received.size());
        auto got = recv(connection.fd.get(), buffer, count, 0);
        // EAGAIN means nothing more is available now; keeping the source waits for the next
        // wakeup.
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        // A result of 0 means the peer closed before the frame was complete.
        if (got <= 0) {
            drop(connection);
            return false;
        }
        connection.received.append(buffer, static_cast<std::size_t>(got));
    }
}

bool HandoverServer::finish(Connection& connection)
{
    auto handover =
        decode_handover_payload(std::string_view(connection.received).substr(handover_header_size));
    // Only a valid hand-over is acknowledged. MSG_DONTWAIT keeps the main loop from blocking,
    // MSG_NOSIGNAL prevents SIGPIPE if the peer has gone, and the result is not checked.
    if (handover)
        send(connection.fd.get(), &handover_acknowledgement, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(connection);
    // The callback runs after drop. The Handover lives in the local Result, not in the erased
    // Connection, so moving it out is valid.
    if (handover)
        m_on_handover(std::move(*handover));
    return false;
}

} // namespace platform::internal
