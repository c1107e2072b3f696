#pragma once

#include "base/result.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

// The user whose desktop a run serves. An engine that pkexec (PKEXEC_UID) or sudo (SUDO_UID)
// started as root serves the user who asked; that user's session environment (display, D-Bus
// session, home and XDG folders, registry-store variables) is the one of the process that
// started the elevation, read from /proc: the nearest ancestor that belongs to the user, past
// processes of root's (an elevated package that runs an earlier uninstaller hands it the same
// user), else a plain one from the user database. An engine started any other way serves its
// own user with its own environment.
//
// What belongs in that user's home is done with that user's ids, so that an elevated run never
// leaves a file of root's there.
class DesktopUser {
  public:
    // Looks the user up. Call it at start-up, while the starting process still waits.
    static DesktopUser find();

    unsigned uid() const { return m_uid; }
    // Whether the engine itself is that user with that environment: per-user work then runs in
    // the engine's own process.
    bool is_self() const { return m_is_self; }
    // A variable of the user's environment.
    std::optional<std::string> variable(std::string_view name) const;

    // Starts program with arguments as the user, in the user's environment, in folder, and
    // does not wait for it. Fails with the system's text when it cannot be started.
    Result<> start(std::string const& program, std::span<std::string const> arguments,
                   std::string const& folder) const;

    // Runs the engine program again as the user with arguments, its standard input empty, and
    // waits for it: its standard output, or a failure with its standard error when it ends
    // with a code other than 0.
    Result<std::string> run_engine(std::span<std::string const> arguments) const;

  private:
    DesktopUser() = default;

    unsigned m_uid = 0;
    unsigned m_gid = 0;
    std::vector<unsigned> m_groups;
    bool m_is_self = true;
    // "NAME=value" entries.
    std::vector<std::string> m_environment;
};

} // namespace installer
