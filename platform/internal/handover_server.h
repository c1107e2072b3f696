#pragma once

#include "base/result.h"
#include "base/unique_fd.h"
#include "platform/internal/owned_id.h"
#include "platform/single_instance.h"

#include <filesystem>
#include <list>
#include <memory>

namespace platform::internal {

// The primary instance: holds the instance lock, listens on the socket and delivers every valid
// hand-over from a peer of the same user to the callback, on the default main context.
class HandoverServer final : public SingleInstance {
  public:
    // Replaces whatever socket file a dead primary left behind; the lock proves none is serving.
    static Result<std::unique_ptr<HandoverServer>>
    listen(UniqueFd lock, std::filesystem::path socket_path, HandoverCallback on_handover);
    ~HandoverServer() override;

    HandoverServer(HandoverServer const&) = delete;
    HandoverServer& operator=(HandoverServer const&) = delete;

  private:
    struct Connection;

    HandoverServer(UniqueFd lock, std::filesystem::path socket_path, UniqueFd listener,
                   HandoverCallback on_handover);
    void accept_pending();
    // Returns whether the connection is still open.
    bool read_from(Connection& connection);
    // Answers and delivers a complete frame, then closes the connection; returns false.
    bool finish(Connection& connection);
    void drop(Connection& connection);

    UniqueFd m_lock;
    std::filesystem::path m_socket_path;
    HandoverCallback m_on_handover;
    UniqueFd m_listener;
    GlibSource m_accept_source;
    std::list<std::unique_ptr<Connection>> m_connections;
};

} // namespace platform::internal
