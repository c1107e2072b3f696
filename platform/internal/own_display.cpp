#include "platform/internal/own_display.h"

#include <X11/Xlibint.h>

namespace platform::internal {

static thread_local unsigned s_errors = 0;

// Xlib offers every error of a connection to that connection's extension hooks before the
// process-wide handler; a hook that claims the error ends its handling there.
static int count_error(Display*, xError*, XExtCodes*, int* result)
{
    ++s_errors;
    *result = 0;
    return True;
}

DisplayPtr open_own_display()
{
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return nullptr;
    XExtCodes* codes = XAddExtension(display.get());
    if (codes == nullptr)
        return nullptr;
    XESetError(display.get(), codes->extension, count_error);
    return display;
}

XErrorTrap::XErrorTrap(Display* display) : m_display(display), m_errors_before(s_errors)
{
}

bool XErrorTrap::failed()
{
    XSync(m_display, False);
    return s_errors != m_errors_before;
}

} // namespace platform::internal
