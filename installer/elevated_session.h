#pragma once

#include "installer/desktop_user.h"

#include <string>
#include <utility>

namespace installer {

// What an engine that serves a desktop user other than its own (an elevated run) changes in its
// own process, once, at start-up, before GTK and before any thread:
// - the display of the user's session becomes its own when it has none, so that its windows
//   show there; the user's session bus stays out of reach (it refuses other users), so none is
//   used;
// - its home and XDG configuration, data, cache and state folders lie in a fresh folder open only
//   to root, and GSettings keeps its values in memory: GTK's settings, recent files and folder
//   dialogs, and dconf, would otherwise write into root's home (and dconf, finding no session
//   bus, warn on standard error). That folder is removed when the session ends; when it cannot
//   be made, the run goes on with the home it has.
// For a run that serves its own user nothing changes.
class ElevatedSession {
  public:
    // Call it once the desktop user was looked up: it changes the engine's own environment,
    // which the lookup must not see.
    static ElevatedSession enter(DesktopUser const& user);
    ~ElevatedSession();
    ElevatedSession(ElevatedSession const&) = delete;
    ElevatedSession& operator=(ElevatedSession const&) = delete;

  private:
    explicit ElevatedSession(std::string private_home) : m_private_home(std::move(private_home)) {}

    std::string m_private_home;
};

} // namespace installer
