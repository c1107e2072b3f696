#pragma once

#include "platform/internal/x11_handles.h"

namespace platform::internal {

// Opens a display connection of the caller's own (never the toolkit's) whose X errors are caught
// on that connection alone: they neither reach the process-wide error handler nor end the
// process. Null when no display can be opened.
DisplayPtr open_own_display();

// Tells whether requests on a connection from open_own_display failed. Errors are counted for
// the calling thread, so the requests and failed() run on one thread.
class XErrorTrap {
  public:
    explicit XErrorTrap(Display* display);
    XErrorTrap(XErrorTrap const&) = delete;
    XErrorTrap& operator=(XErrorTrap const&) = delete;

    // Waits until the server has handled every request sent so far; true when one of those sent
    // since the trap was made failed.
    bool failed();

  private:
    Display* m_display;
    unsigned m_errors_before;
};

} // namespace platform::internal
