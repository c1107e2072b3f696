#pragma once

#include "base/release_with.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace platform::internal {

// XDestroyImage is a macro, so functions wrap it for the owners below.
inline void destroy_image(XImage* image)
{
    XDestroyImage(image);
}

// An image over memory it does not own (a shared segment): only the image record is freed.
inline void destroy_image_record(XImage* image)
{
    image->data = nullptr;
    XDestroyImage(image);
}

using DisplayPtr = OwnedBy<Display, XCloseDisplay>;
using XImagePtr = OwnedBy<XImage, destroy_image>;
using BorrowedXImagePtr = OwnedBy<XImage, destroy_image_record>;
using MonitorsPtr = OwnedBy<XRRMonitorInfo, XRRFreeMonitors>;

} // namespace platform::internal
