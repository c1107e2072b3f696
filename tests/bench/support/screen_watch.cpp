/*
 * Keeps its own connection to the X server to watch top-level windows, sample screen pixels and
 * send fake input. The constructor selects structure events on the root and seeds a map with the
 * root's current children. Each full_screen_window_viewable call first drains pending events into
 * that map, so the map reflects the server's state as of that call. Probes read single pixels of
 * the root. Each input call flushes at once, so its event reaches the server without waiting for
 * other requests.
 */
#include "tests/bench/support/screen_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace bench {

namespace {

// Last known geometry of a child of the root; mapped is true only while viewable.
struct TopLevel {
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool mapped = false;
};

} // namespace

struct ScreenWatch::State {
    Display* display = nullptr;
    Window root = 0;
    unsigned width = 0;
    unsigned height = 0;
    std::map<Window, TopLevel> windows;

    void track(Window window)
    {
        XWindowAttributes attributes;
        // Fails for a window already destroyed; such a window stays untracked.
        if (!XGetWindowAttributes(display, window, &attributes))
            return;
        windows[window] = { attributes.x, attributes.y, attributes.width, attributes.height,
                            attributes.map_state == IsViewable };
    }

    // Takes in what the server said about the root's children since the last look.
    void take_events()
    {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            switch (event.type) {
            case CreateNotify:
                track(event.xcreatewindow.window);
                break;
            case MapNotify:
                track(event.xmap.window);
                break;
            case UnmapNotify:
                // An unknown window gets a default entry here: zero size, so it can never count as
                // full screen.
                windows[event.xunmap.window].mapped = false;
                break;
            case DestroyNotify:
                windows.erase(event.xdestroywindow.window);
                break;
            case ConfigureNotify: {
                auto& window = windows[event.xconfigure.window];
                window.x = event.xconfigure.x;
                window.y = event.xconfigure.y;
                window.width = event.xconfigure.width;
                window.height = event.xconfigure.height;
                break;
            }
            default:
                break;
            }
        }
    }
};

// X errors of a window that went away between an event and a look at it are expected here.
static int ignore_error(Display*, XErrorEvent*)
{
    return 0;
}

ScreenWatch::ScreenWatch() : m_state(std::make_unique<State>())
{
    auto& state = *m_state;
    state.display = XOpenDisplay(nullptr);
    if (state.display == nullptr) {
        std::fprintf(stderr, "no X display: run inside tests/harness/x_session.sh\n");
        std::exit(1);
    }
    // Returning 0 lets the program go on, where Xlib's default handler would exit.
    XSetErrorHandler(ignore_error);
    int screen = DefaultScreen(state.display);
    state.root = RootWindow(state.display, screen);
    state.width = unsigned(DisplayWidth(state.display, screen));
    state.height = unsigned(DisplayHeight(state.display, screen));
    // Selecting before XQueryTree means no window created between the two is missed.
    XSelectInput(state.display, state.root, SubstructureNotifyMask);
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(state.display, state.root, &root_return, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i)
            state.track(children[i]);
        XFree(children);
    }
}

ScreenWatch::~ScreenWatch()
{
    XCloseDisplay(m_state->display);
}

unsigned ScreenWatch::width() const
{
    return m_state->width;
}

unsigned ScreenWatch::height() const
{
    return m_state->height;
}

bool ScreenWatch::full_screen_window_viewable()
{
    auto& state = *m_state;
    state.take_events();
    // E.g. on 1920×1080 a window at (0, 0) sized 1920×1080 counts; one at (0, 30) does not.
    for (auto const& [id, window] : state.windows)
        if (window.mapped && window.x <= 0 && window.y <= 0 &&
            window.x + window.width >= int(state.width) &&
            window.y + window.height >= int(state.height))
            return true;
    return false;
}

Probes ScreenWatch::probes()
{
    auto& state = *m_state;
    Probes values {};
    for (int i = 0; i < 16; ++i) {
        // Centres of a 4×4 grid: on a 1920-wide screen the columns fall at 240, 720, 1200 and
        // 1680.
        int x = int(state.width) * (2 * (i % 4) + 1) / 8;
        int y = int(state.height) * (2 * (i / 4) + 1) / 8;
        XImage* image = XGetImage(state.display, state.root, x, y, 1, 1, AllPlanes, ZPixmap);
        // A failed read leaves that probe 0.
        if (image == nullptr)
            continue;
        // Keeps the low 24 bits, which on a 24-bit TrueColor visual are 0xRRGGBB.
        values[std::size_t(i)] = std::uint32_t(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
    }
    return values;
}

bool ScreenWatch::probes_match(Probes const& expected, int tolerance)
{
    auto seen = probes();
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (int shift : { 0, 8, 16 }) {
            // E.g. tolerance 2 accepts 0x102030 against 0x10202F but not against 0x10202C.
            int a = int(seen[i] >> shift) & 0xFF;
            int b = int(expected[i] >> shift) & 0xFF;
            if (std::abs(a - b) > tolerance)
                return false;
        }
    return true;
}

static void send_key(Display* display, std::string const& name, bool down)
{
    auto symbol = XStringToKeysym(name.c_str());
    auto code = XKeysymToKeycode(display, symbol);
    // 0 means the current keymap has no key for that symbol; input cannot go on, so the program
    // exits.
    if (code == 0) {
        std::fprintf(stderr, "no key code for %s\n", name.c_str());
        std::exit(1);
    }
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    // Flushed so the fake event reaches the server now, not with a later request.
    XFlush(display);
}

void ScreenWatch::key_down(std::string const& name)
{
    send_key(m_state->display, name, true);
}

void ScreenWatch::key_up(std::string const& name)
{
    send_key(m_state->display, name, false);
}

void ScreenWatch::press_key(std::string const& name)
{
    key_down(name);
    key_up(name);
}

void ScreenWatch::move_pointer(int x, int y)
{
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent(m_state->display, -1, x, y, CurrentTime);
    XFlush(m_state->display);
}

void ScreenWatch::press_button()
{
    XTestFakeButtonEvent(m_state->display, 1, True, CurrentTime);
    XFlush(m_state->display);
}

void ScreenWatch::release_button()
{
    XTestFakeButtonEvent(m_state->display, 1, False, CurrentTime);
    XFlush(m_state->display);
}

} // namespace bench
