#include "tests/e2e/support/window_manager.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/support/x_connection.h"

#include <X11/Xatom.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

namespace {

using DisplayPtr =
    std::unique_ptr<Display, decltype([](Display* display) { XCloseDisplay(display); })>;

// Whether a window manager has announced itself on the root window, with a check window that
// exists.
bool window_manager_announced(Display* display)
{
    auto check = root_property(display, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    XWindowAttributes attributes;
    return check.size() == 1 && XGetWindowAttributes(display, Window(check[0]), &attributes);
}

// Focus by click, one desktop, and no key bindings of the system's configuration, so that
// every key reaches the programs.
constexpr char jwm_configuration[] = R"(<?xml version="1.0"?>
<JWM>
    <FocusModel>click</FocusModel>
    <Desktops width="1" height="1"/>
</JWM>
)";

// The same for Openbox: new windows focused, a click focuses and raises, no key bindings.
constexpr char openbox_configuration[] = R"(<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// The command line, with its configuration written into folder where it takes one. Metacity
// and Xfwm4 read theirs from the session's private settings (defaults).
std::vector<std::string> command_line(WindowManagerKind kind, test::TempDir const& folder)
{
    switch (kind) {
    case WindowManagerKind::Jwm: {
        auto config = (folder / "jwmrc").string();
        std::ofstream(config) << jwm_configuration;
        return { "jwm", "-f", config };
    }
    case WindowManagerKind::Metacity:
        return { "metacity", "--no-composite", "--sm-disable" };
    case WindowManagerKind::Xfwm4:
        return { "xfwm4", "--compositor=off", "--sm-client-disable" };
    case WindowManagerKind::Openbox: {
        auto config = (folder / "openbox.xml").string();
        std::ofstream(config) << openbox_configuration;
        return { "openbox", "--sm-disable", "--config-file", config };
    }
    }
    return {};
}

} // namespace

std::string_view name_of(WindowManagerKind kind)
{
    switch (kind) {
    case WindowManagerKind::Jwm:
        return "jwm";
    case WindowManagerKind::Metacity:
        return "metacity";
    case WindowManagerKind::Xfwm4:
        return "xfwm4";
    case WindowManagerKind::Openbox:
        return "openbox";
    }
    return "";
}

WindowManager::WindowManager(WindowManagerKind kind)
{
    DisplayPtr display(open_test_display());
    if (!display) {
        ADD_FAILURE() << "the X display could not be opened";
        return;
    }
    m_service =
        std::make_unique<DesktopService>(command_line(kind, m_folder), "take over the screen",
                                         [&] { return window_manager_announced(display.get()); });
}

WindowManager::~WindowManager() = default;

} // namespace e2e
