/*
 * Decides whether this start becomes the primary instance or passes its arguments and working
 * directory to the one already running. Each attempt first takes a setup lock. A start that then
 * gets the instance lock without waiting opens the hand-over server. Any other start releases the
 * setup lock, sends an encoded frame over the Unix socket and waits for a one-byte
 * acknowledgement. The attempt repeats a few times, because a primary can end between the lock
 * test and the connect.
 */
#include "platform/single_instance.h"

#include "base/unique_fd.h"
#include "platform/internal/handover_message.h"
#include "platform/internal/handover_server.h"
#include "platform/internal/instance_folder.h"
#include "platform/internal/peer_user.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {


// Applied separately to every send and recv through SO_SNDTIMEO and SO_RCVTIMEO, not to the
// hand-over as a whole.
static constexpr int answer_timeout_seconds = 10;
// A primary that dies between our lock attempt and our connect leaves the lock free again.
static constexpr int acquire_attempts = 3;

// Only letters, digits, ".", "-" and "_" pass, so the identifier cannot contain a slash; a leading
// dot is refused, so ".app" fails while "my-app.1" passes.
static bool is_valid_identifier(std::string_view identifier)
{
    if (identifier.empty() || identifier.size() > 64 || identifier.front() == '.')
        return false;
    return std::ranges::all_of(identifier, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == '_';
    });
}

static std::string not_accepted_text()
{
    return "The running instance did not accept the hand-over";
}

static Result<UniqueFd> open_lock(std::string const& path)
{
    // O_NOFOLLOW refuses a symbolic link at the lock path.
    UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.is_open())
        return fail(internal::instance_os_failure_text("lock", errno));
    return fd;
}

static Result<> wait_for_lock(UniqueFd const& fd)
{
    // flock blocks until the lock is free; a signal (EINTR) only restarts the wait.
    while (flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return fail(internal::instance_os_failure_text("lock", errno));
    }
    return {};
}

static std::string working_directory()
{
    std::error_code error;
    auto path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

enum class Delivery { Accepted, NobodyListening };

static Result<Delivery> hand_over(std::string const& socket_path, std::string const& frame)
{
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.is_open())
        return fail(internal::instance_os_failure_text("socket", errno));
    timeval timeout { .tv_sec = answer_timeout_seconds, .tv_usec = 0 };
    setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The copy includes the terminating NUL; it fits because acquire_single_instance checked the
    // length beforehand.
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    if (connect(fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof(address)) != 0) {
        // ENOENT means no socket file exists and ECONNREFUSED means nothing listens on it; both
        // let the caller try for the locks again.
        if (errno == ECONNREFUSED || errno == ENOENT)
            return Delivery::NobodyListening;
        return fail(internal::instance_os_failure_text("socket", errno));
    }
    // The peer is checked before any argument is sent.
    if (!internal::peer_is_same_user(fd.get()))
        return fail(not_accepted_text());

    std::string_view rest = frame;
    while (!rest.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; short sends continue
        // from where they stopped, and a timeout fails.
        auto sent = send(fd.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return fail(not_accepted_text());
        rest.remove_prefix(static_cast<std::size_t>(sent));
    }
    char answer = 0;
    ssize_t got;
    do
        got = recv(fd.get(), &answer, 1, 0);
    while (got < 0 && errno == EINTR);
    // End of stream, a timeout or any byte other than the acknowledgement counts as a refusal.
    if (got != 1 || answer != internal::handover_acknowledgement)
        return fail(not_accepted_text());
    return Delivery::Accepted;
}

Result<InstanceRole> acquire_single_instance(SingleInstanceOptions options)
{
    if (!is_valid_identifier(options.identifier))
        return fail("Invalid single-instance identifier: " + options.identifier);
    auto base = (TRY(internal::instance_folder(options.identifier)) / options.identifier).string();
    auto socket_path = base + ".socket";
    // >= leaves room for the NUL.
    if (socket_path.size() >= sizeof(sockaddr_un::sun_path))
        return fail(internal::instance_os_failure_text("socket", ENAMETOOLONG));
    auto frame = TRY(internal::encode_handover({ options.arguments, working_directory() }));

    for (int attempt = 0; attempt < acquire_attempts; ++attempt) {
        // Starts pass the setup lock one at a time, so a primary is listening before any
        // other start gets past it.
        auto setup = TRY(open_lock(base + ".setup.lock"));
        TRY(wait_for_lock(setup));
        auto instance = TRY(open_lock(base + ".lock"));
        // Success means no primary holds the lock. The server keeps the descriptor, and so the
        // lock. The setup lock is freed only when the function returns, after listen, so a later
        // start finds a listener.
        if (flock(instance.get(), LOCK_EX | LOCK_NB) == 0) {
            auto server = TRY(internal::HandoverServer::listen(std::move(instance), socket_path,
                                                               std::move(options.on_handover)));
            return InstanceRole(std::move(server));
        }
        // EWOULDBLOCK means a primary holds the instance lock.
        if (errno != EWOULDBLOCK)
            return fail(internal::instance_os_failure_text("lock", errno));
        // Freed before the hand-over, so other starts are not held up while this one waits up to
        // the timeout for an answer.
        setup.reset();

        // NobodyListening starts the next attempt.
        if (TRY(hand_over(socket_path, frame)) == Delivery::Accepted)
            return InstanceRole(HandedOver {});
    }
    return fail(not_accepted_text());
}

} // namespace platform
