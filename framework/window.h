#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace framework {

// The part of a transparent window that stays on a screen without a compositing manager, where
// the page's see-through pixels would show black: a rectangle inset by margin from the window's
// edges, its corners rounded with corner_radius, both in page pixels. The rest of the window is
// cut away for drawing and input alike.
struct UncompositedShape {
    int margin = 0;
    int corner_radius = 0;
};

// How a window's page meets a desktop whose text is scaled (Xft/DPI, GDK_DPI_SCALE), where the
// engine zooms every page by that scale. The framework forces window scale 1, so positions are
// physical pixels throughout.
enum class PageScale {
    // The page is zoomed with the text and the window grows with it, so that the page shows whole
    // and laid out as at scale 1: the window's sizes (the definition's and set_size's) are page
    // pixels, times the scale on the screen, kept inside the monitor's work area.
    FollowsText,
    // One page pixel per screen pixel whatever the text scale, for a page that maps its pixels to
    // the screen's (a capture editor): the page is not zoomed and its sizes are physical pixels.
    ScreenPixels,
};

// How a window is made.
struct WindowDefinition {
    std::string label;
    std::string url; // a page of the embedded page table, e.g. "index.html"
    std::string title;
    int width = 800; // in page pixels (see PageScale)
    int height = 600;
    PageScale page_scale = PageScale::FollowsText;
    bool resizable = true;
    bool transparent = false; // RGBA visual, transparent page background
    // For a transparent window: its shape while the screen is not composited. None: the whole
    // window stays.
    std::optional<UncompositedShape> uncomposited_shape;
    bool visible = true;
    bool decorations = true;
    bool shadow = true; // no effect on X11: the window manager draws a decorated window's shadow
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool center = false;
    bool focus = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    // Out of every window manager's hands, for a window that covers every monitor: it keeps the
    // position and size the program gives it (a manager may fit a window the size of the screen
    // to one monitor, or move it onto the primary one), gets no frame, no stacking and no focus
    // from a manager, one that starts later included, and shows above the windows there are.
    // Shown, it holds the keyboard, so that its keys reach it whichever window a manager
    // focuses; a modal window of the program stays uncovered and takes the keys while it is open.
    bool unmanaged = false;
};

// A close request: the handler answers it with prevent_close() to keep the window as it is. A close
// that nobody prevents hides the window; windows are never destroyed.
class CloseRequest {
public:
    void prevent_close() { m_prevented = true; }
    bool is_prevented() const { return m_prevented; }

private:
    bool m_prevented = false;
};

struct WindowEvent {
    enum class Kind { CloseRequested, Focused, Unfocused, Moved, Resized };
    Kind kind;
    CloseRequest* close_request = nullptr; // set for CloseRequested
};

// A top-level window with one web view. Windows live until the process ends. Every operation
// may be called from any thread: off the UI thread it is queued to the UI thread, in call
// order. Until every window's page has loaded, the operations wait (also those asked on the UI
// thread) and then come in call order, so that no window shows before its page. Operations are
// best effort and report nothing.
class Window {
public:
    virtual ~Window() = default;

    virtual std::string const& label() const = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void unminimize() = 0;
    virtual void set_focus() = 0;
    // Top-left corner in virtual-desktop coordinates, physical pixels.
    virtual void set_position(std::int32_t x, std::int32_t y) = 0;
    // In page pixels, as the definition's size.
    virtual void set_size(std::uint32_t width, std::uint32_t height) = 0;
    // A picture that the display server keeps (an X pixmap of the window's size) shows where the
    // page has not painted yet, the moment the window appears: the first frame of a page that
    // fills a large window takes the engine much longer than the server's copy. A window that is
    // not transparent has no backdrop of its own otherwise (not even the toolkit's background),
    // so the picture stays until the page paints over it. The picture must outlive the backdrop
    // until clear_backdrop.
    virtual void set_backdrop(std::uint32_t picture) = 0;
    virtual void clear_backdrop() = 0;

    // Whether the window is mapped (never before the pages have loaded); UI thread only.
    virtual bool is_visible() const = 0;
};

}
