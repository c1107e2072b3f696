/*
 * Lists the X windows on the display by walking the whole window tree over one connection that
 * each XWindows holds, with its atoms interned once. Each entry carries the window's id, its size
 * and position on the screen, whether it is viewable, its depth, title, pid and class. The filters
 * and the waits build on windows(), walking the tree again on every call and every poll. A wait
 * that times out fails the test with the windows it saw. Without a display, nothing is found.
 */
#include "tests/e2e/support/x_windows.h"

#include "tests/support/poll_until.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/support/x_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <functional>
#include <sstream>

namespace e2e {

// The atoms stay None when the display could not be opened.
struct XWindows::Connection {
    Display* display = nullptr;
    Atom net_wm_name = None;
    Atom net_wm_pid = None;
    Atom utf8_string = None;
};

namespace {

// The bytes of a property of 8-bit items, or none.
std::optional<std::string> text_property(Display* display, Window window, Atom property, Atom type)
{
    // Reads up to 4096 32-bit units. A window gone meanwhile fails the request, and a property of
    // another type or format also gives none.
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual_type, &format,
                           &count, &left, &data) != Success)
        return std::nullopt;
    std::optional<std::string> text;
    if (data != nullptr && actual_type == type && format == 8)
        text = std::string(reinterpret_cast<char const*>(data), count);
    if (data != nullptr)
        XFree(data);
    return text;
}

std::optional<pid_t> pid_property(Display* display, Window window, Atom property)
{
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // Asks for a single 32-bit item, which Xlib hands back as a long.
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &actual_type,
                           &format, &count, &left, &data) != Success)
        return std::nullopt;
    std::optional<pid_t> pid;
    if (data != nullptr && actual_type == XA_CARDINAL && format == 32 && count == 1)
        pid = pid_t(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr)
        XFree(data);
    return pid;
}

} // namespace

std::ostream& operator<<(std::ostream& out, WindowInfo const& window)
{
    // For example: 0x1a00003 "Quillmark" 800x600+0+0 viewable depth 24 pid 1234. std::dec restores
    // decimal for the numbers after the id.
    out << "0x" << std::hex << window.id << std::dec << " \"" << window.title << "\" "
        << window.width << "x" << window.height << "+" << window.x << "+" << window.y
        << (window.viewable ? " viewable" : " unmapped") << " depth " << window.depth;
    if (window.pid)
        out << " pid " << *window.pid;
    return out;
}

namespace {

std::string describe(std::vector<WindowInfo> const& windows)
{
    std::ostringstream text;
    for (auto const& window : windows)
        text << "\n  " << window;
    return text.str();
}

} // namespace

XWindows::XWindows() : m_connection(new Connection)
{
    m_connection->display = open_test_display();
    if (m_connection->display == nullptr) {
        ADD_FAILURE() << "the X display could not be opened";
        return;
    }
    m_connection->net_wm_name = XInternAtom(m_connection->display, "_NET_WM_NAME", False);
    m_connection->net_wm_pid = XInternAtom(m_connection->display, "_NET_WM_PID", False);
    m_connection->utf8_string = XInternAtom(m_connection->display, "UTF8_STRING", False);
}

XWindows::~XWindows()
{
    if (m_connection->display != nullptr)
        XCloseDisplay(m_connection->display);
    delete m_connection;
}

std::vector<WindowInfo> XWindows::windows() const
{
    std::vector<WindowInfo> found;
    auto* display = m_connection->display;
    if (display == nullptr)
        return found;
    Window root = DefaultRootWindow(display);
    // std::function lets the lambda call itself for each child.
    std::function<void(Window)> visit = [&](Window parent) {
        Window root_return = None, parent_return = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count))
            return;
        // The children are copied and the Xlib list is freed before the recursion, so no list is
        // held across the deeper calls.
        std::vector<Window> list(children, children + count);
        if (children != nullptr)
            XFree(children);
        // XQueryTree gives siblings from the bottom of the stack up, so windows come in stacking
        // order, each followed directly by its own descendants.
        for (Window child : list) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, child, &attributes))
                continue; // gone meanwhile
            WindowInfo info;
            info.id = child;
            info.viewable = attributes.map_state == IsViewable;
            info.width = attributes.width;
            info.height = attributes.height;
            info.depth = attributes.depth;
            Window unused = None;
            // The root coordinates of the window's (0, 0) are its position on the screen, even
            // inside a window manager's frame.
            XTranslateCoordinates(display, child, root, 0, 0, &info.x, &info.y, &unused);
            auto title = text_property(display, child, m_connection->net_wm_name,
                                       m_connection->utf8_string);
            // Without a UTF-8 _NET_WM_NAME, the Latin-1 WM_NAME is used, and a window with neither
            // gets an empty title.
            if (!title)
                title = text_property(display, child, XA_WM_NAME, XA_STRING);
            info.title = title.value_or("");
            info.pid = pid_property(display, child, m_connection->net_wm_pid);
            // WM_CLASS holds the instance name and then the class, each ending in a NUL.
            auto wm_class = text_property(display, child, XA_WM_CLASS, XA_STRING).value_or("");
            // In "quillmark\0Quillmark\0" the first NUL is at 9, so the class is the 9 bytes from
            // 10: "Quillmark". Without a second NUL, the class runs to the end of the string.
            if (auto end = wm_class.find('\0'); end != std::string::npos)
                info.window_class = wm_class.substr(end + 1, wm_class.find('\0', end + 1) - end - 1);
            found.push_back(std::move(info));
            visit(child);
        }
    };
    visit(root);
    return found;
}

std::vector<WindowInfo> XWindows::windows_titled(std::string_view title) const
{
    std::vector<WindowInfo> matching;
    // Titles match byte for byte, and the tree is walked afresh on every call.
    for (auto& window : windows())
        if (window.title == title)
            matching.push_back(std::move(window));
    return matching;
}

std::vector<WindowInfo> XWindows::viewable_windows() const
{
    std::vector<WindowInfo> matching;
    for (auto& window : windows())
        if (window.viewable)
            matching.push_back(std::move(window));
    return matching;
}

std::optional<WindowInfo> XWindows::wait_for_window(std::string_view title, WindowState state,
                                                    std::chrono::milliseconds limit) const
{
    std::optional<WindowInfo> result;
    auto in_state = [&] {
        auto matching = windows_titled(title);
        if (matching.empty())
            return false;
        // Take two windows with the title, the first unmapped and the second viewable. Viewable
        // gives the second, Exists gives the first, and Unmapped polls until neither is viewable.
        auto viewable = std::ranges::find_if(matching, &WindowInfo::viewable);
        bool any_viewable = viewable != matching.end();
        if (state == WindowState::Viewable && !any_viewable)
            return false;
        if (state == WindowState::Unmapped && any_viewable)
            return false;
        result = state == WindowState::Viewable ? *viewable : matching.front();
        return true;
    };
    if (test::poll_until(in_state, limit))
        return result;
    char const* wanted = state == WindowState::Exists     ? "exist"
                         : state == WindowState::Viewable ? "be viewable"
                                                          : "be unmapped";
    // Every titled window is listed, so that a wrong or late title shows in the failure.
    std::vector<WindowInfo> titled;
    for (auto const& window : windows())
        if (!window.title.empty())
            titled.push_back(window);
    ADD_FAILURE() << "no window titled \"" << title << "\" came to " << wanted << " within "
                  << limit.count() << " ms; titled windows:" << describe(titled);
    return std::nullopt;
}

// Gives the first viewable window, in walk order, that match accepts. described is used only in
// the failure message.
std::optional<WindowInfo>
XWindows::wait_for_viewable(std::function<bool(WindowInfo const&)> const& match,
                            std::string_view described, std::chrono::milliseconds limit) const
{
    std::optional<WindowInfo> found;
    auto look = [&] {
        for (auto& window : viewable_windows())
            if (match(window)) {
                found = std::move(window);
                return true;
            }
        return false;
    };
    // On time-out, found is still none, and so is the result.
    if (!test::poll_until(look, limit))
        ADD_FAILURE() << "no " << described << " came on the screen within " << limit.count()
                      << " ms; on the screen:" << describe(viewable_windows());
    return found;
}

// Both sizes are those of the default screen, or 0 without a display.
int XWindows::screen_width() const
{
    auto* display = m_connection->display;
    return display != nullptr ? DisplayWidth(display, DefaultScreen(display)) : 0;
}

int XWindows::screen_height() const
{
    auto* display = m_connection->display;
    return display != nullptr ? DisplayHeight(display, DefaultScreen(display)) : 0;
}

} // namespace e2e
