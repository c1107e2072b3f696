/*
 * Detects a compositing manager by checking whether any client owns the default screen's
 * _NET_WM_CM_S selection.
 */
#include "platform/compositing.h"

#include "platform/internal/own_display.h"

#include <string>

namespace platform {

bool is_screen_composited()
{
    auto display = internal::open_own_display();
    if (!display)
        return false;
    // For screen 0, for example, the name is "_NET_WM_CM_S0".
    auto name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display.get()));
    Atom selection = XInternAtom(display.get(), name.c_str(), False);
    return XGetSelectionOwner(display.get(), selection) != None;
}

} // namespace platform
