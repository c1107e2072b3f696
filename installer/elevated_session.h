#pragma once

#include "installer/desktop_user.h"
#include "installer/target_folders.h"

#include <string>
#include <utility>

namespace installer {

// What an engine that serves a desktop user other than its own (an elevated run) changes in its
// own process, once, at start-up, before GTK and before any thread:
// - the display of the user's session becomes its own when it has none, so that its windows
//   show there; the user's session bus stays out of reach (it refuses other users), so none is
//   used;
// - its XDG configuration, data, cache and state folders lie in a fresh private place open only
//   to root, and GSettings keeps its values in memory: GTK's settings, recent files and folder
//   dialogs, and dconf, would otherwise write into root's home, or as root into the user's (and
//   dconf, finding no session bus, warn on standard error);
// - its home is the user's, and the user's folders (user-dirs.dirs) and bookmarks are copied
//   into the private place, so that the folder dialogs offer the user's Home, Desktop, Documents
//   and the rest, not root's nor the private place.
// The private place goes when the run ends, however it ends (also by a signal); when it cannot
// be made, the run goes on with the home it has. For a run that serves its own user nothing
// changes.
class ElevatedSession {
  public:
    // Call it once the desktop user was looked up: it changes the engine's own environment,
    // which the lookup must not see.
    static ElevatedSession enter(DesktopUser const& user);
    ~ElevatedSession();
    ElevatedSession(ElevatedSession const&) = delete;
    ElevatedSession& operator=(ElevatedSession const&) = delete;

    // The folders the run takes: none in the private place.
    TargetFolders target_folders() const { return TargetFolders(m_private_place); }

  private:
    explicit ElevatedSession(std::string private_place) : m_private_place(std::move(private_place))
    {
    }

    std::string m_private_place;
};

} // namespace installer
