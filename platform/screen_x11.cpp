#include "platform/screen.h"

#include "platform/internal/own_display.h"
#include "platform/internal/pixel_decoder.h"
#include "platform/internal/pixel_packing.h"
#include "platform/internal/shm_segment.h"
#include "platform/internal/x11_handles.h"

#include <X11/extensions/XShm.h>

#include "base/verify.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform {

using internal::BorrowedXImagePtr;
using internal::ColourSource;
using internal::DisplayPtr;
using internal::MapColour;
using internal::PixelDecoder;
using internal::PixelLayout;
using internal::ShmSegment;
using internal::XImagePtr;

static constexpr char const* no_screen_text = "Нет доступа к экрану";
static constexpr char const* no_memory_text = "Не удалось выделить память снимка";
static constexpr char const* unreadable_text = "Windows не смогла прочитать экран";

namespace internal {

struct ScreenConnection {
    DisplayPtr display;
    bool shm_usable = false;
    // The image record refers to the segment, so it is declared after it and goes first.
    std::unique_ptr<ShmSegment> segment;
    BorrowedXImagePtr shm_image;
    XImagePtr plain_image;
    // The last read: its area and the image it went to.
    DesktopArea area {};
    XImage* last_image = nullptr;
    Pixmap picture = None;

    // The last read goes with the image it lies in: nothing may point into freed memory.
    void drop_shared_image()
    {
        if (last_image == shm_image.get())
            last_image = nullptr;
        shm_image.reset();
        segment.reset();
    }
    void drop_plain_image()
    {
        if (last_image == plain_image.get())
            last_image = nullptr;
        plain_image.reset();
    }
};

} // namespace internal

ScreenReader::ScreenReader() = default;
ScreenReader::~ScreenReader() = default;

namespace {

struct Bounds {
    std::int64_t left, top, right, bottom;
};

} // namespace

// The union of the active monitors, clipped to the root window (only it has pixels to read);
// the root window itself when the server has no monitor list.
static Bounds desktop_bounds(Display* display)
{
    Window root = DefaultRootWindow(display);
    Bounds const root_bounds { 0, 0, DisplayWidth(display, DefaultScreen(display)),
                               DisplayHeight(display, DefaultScreen(display)) };
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base) ||
        !XRRQueryVersion(display, &major, &minor) || major * 100 + minor < 105)
        return root_bounds;
    int count = 0;
    internal::MonitorsPtr monitors(XRRGetMonitors(display, root, True, &count));
    if (!monitors || count < 1)
        return root_bounds;
    Bounds bounds = { monitors.get()[0].x, monitors.get()[0].y, monitors.get()[0].x,
                      monitors.get()[0].y };
    for (int i = 0; i < count; ++i) {
        auto const& monitor = monitors.get()[i];
        bounds.left = std::min<std::int64_t>(bounds.left, monitor.x);
        bounds.top = std::min<std::int64_t>(bounds.top, monitor.y);
        bounds.right =
            std::max<std::int64_t>(bounds.right, std::int64_t(monitor.x) + monitor.width);
        bounds.bottom =
            std::max<std::int64_t>(bounds.bottom, std::int64_t(monitor.y) + monitor.height);
    }
    return { std::max(bounds.left, root_bounds.left), std::max(bounds.top, root_bounds.top),
             std::min(bounds.right, root_bounds.right),
             std::min(bounds.bottom, root_bounds.bottom) };
}

static ColourSource colour_source(Display* display)
{
    switch (DefaultVisual(display, DefaultScreen(display))->c_class) {
    case TrueColor:
        return ColourSource::Masks;
    case DirectColor:
        return ColourSource::ChannelMaps;
    default:
        return ColourSource::Colormap;
    }
}

static PixelLayout layout_of(XImage const& image)
{
    return { image.bits_per_pixel, image.byte_order == MSBFirst, std::uint32_t(image.red_mask),
             std::uint32_t(image.green_mask), std::uint32_t(image.blue_mask) };
}

// Whether the image's pixels can become R, G, B, A in its own buffer; any other layout is
// refused rather than misread.
static bool is_readable(Display* display, XImage const& image)
{
    auto layout = layout_of(image);
    return image.format == ZPixmap &&
           image.depth == DefaultDepth(display, DefaultScreen(display)) &&
           PixelDecoder::accepts(layout, colour_source(display)) &&
           internal::fits_in_place(layout, std::size_t(image.width),
                                   std::size_t(image.bytes_per_line));
}

// The memory of a read: the server's rows, or the packed R, G, B, A pixels that they become in
// place, whichever is larger (rows of smaller pixels widen).
static std::size_t image_bytes(XImage const& image)
{
    return std::max(std::size_t(image.bytes_per_line) * std::size_t(image.height),
                    std::size_t(4) * std::size_t(image.width) * std::size_t(image.height));
}

static bool same_size(XImage const& image, DesktopArea const& area)
{
    return std::uint32_t(image.width) == area.width && std::uint32_t(image.height) == area.height;
}

// Makes the connection's shared image fit the area, keeping the one there when it does. False
// when there is no shared segment for this read; the caller then reads without it.
static Result<bool> prepare_shared_image(internal::ScreenConnection& connection,
                                         DesktopArea const& area)
{
    if (connection.shm_image && same_size(*connection.shm_image, area))
        return true;
    connection.drop_shared_image();

    Display* display = connection.display.get();
    int screen = DefaultScreen(display);
    BorrowedXImagePtr image(XShmCreateImage(display, DefaultVisual(display, screen),
                                            DefaultDepth(display, screen), ZPixmap, nullptr,
                                            nullptr, area.width, area.height));
    if (!image)
        return fail(no_memory_text);
    if (!is_readable(display, *image))
        return fail(unreadable_text);
    // The system may refuse a segment of this size (shmmax, shmall) where ordinary memory is
    // there: this read goes without one, a later one of another size may have it.
    auto segment = ShmSegment::create(display, image_bytes(*image));
    if (!segment)
        return false;
    // A server that cannot map this segment can map none: all later reads go without.
    if (!segment->attach_to_server()) {
        connection.shm_usable = false;
        return false;
    }
    image->data = reinterpret_cast<char*>(segment->data());
    image->obdata = reinterpret_cast<char*>(segment->info());
    connection.segment = std::move(segment);
    connection.shm_image = std::move(image);
    return true;
}

static Result<XImage*> read_shared(internal::ScreenConnection& connection, DesktopArea const& area)
{
    Display* display = connection.display.get();
    internal::XErrorTrap trap(display);
    Bool read = XShmGetImage(display, DefaultRootWindow(display), connection.shm_image.get(),
                             area.x, area.y, AllPlanes);
    if (trap.failed() || !read)
        return fail(unreadable_text);
    return connection.shm_image.get();
}

static Result<XImage*> read_plain(internal::ScreenConnection& connection, DesktopArea const& area)
{
    // Drop the last image first, so that two full-screen buffers never exist at once.
    connection.drop_plain_image();
    Display* display = connection.display.get();
    internal::XErrorTrap trap(display);
    XImagePtr image(XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width,
                              area.height, AllPlanes, ZPixmap));
    if (trap.failed() || !image || !same_size(*image, area) || !is_readable(display, *image))
        return fail(unreadable_text);
    auto const needed = image_bytes(*image);
    if (needed > std::size_t(image->bytes_per_line) * std::size_t(image->height)) {
        // Xlib frees the image's memory with free().
        auto* grown = static_cast<char*>(std::realloc(image->data, needed));
        if (grown == nullptr)
            return fail(no_memory_text);
        image->data = grown;
    }
    connection.plain_image = std::move(image);
    return connection.plain_image.get();
}

static Result<> open_connection(std::unique_ptr<internal::ScreenConnection>& connection)
{
    if (connection)
        return {};
    auto display = internal::open_own_display();
    if (!display)
        return fail(no_screen_text);
    connection = std::make_unique<internal::ScreenConnection>();
    connection->shm_usable = XShmQueryExtension(display.get());
    connection->display = std::move(display);
    return {};
}

static Result<DesktopArea> current_area(Display* display)
{
    Bounds bounds = desktop_bounds(display);
    TRY(check_desktop_size(bounds.right - bounds.left, bounds.bottom - bounds.top));
    return DesktopArea { std::int32_t(bounds.left), std::int32_t(bounds.top),
                         std::uint32_t(bounds.right - bounds.left),
                         std::uint32_t(bounds.bottom - bounds.top) };
}

// Reads the area into the shared image where the server takes one, else into a new image.
static Result<XImage*> read_area(internal::ScreenConnection& connection, DesktopArea const& area)
{
    bool shared = false;
    if (connection.shm_usable)
        shared = TRY(prepare_shared_image(connection, area));
    if (shared)
        return read_shared(connection, area);
    return read_plain(connection, area);
}

// The colormap entries that the visual shows pixel values through, as the server has them now:
// each entry by pixel value, or (direct colour) entry i with level i of each channel. None for
// true colour.
static Result<std::vector<MapColour>> read_colormap(Display* display, ColourSource source)
{
    std::vector<MapColour> entries;
    if (source == ColourSource::Masks)
        return entries;
    int screen = DefaultScreen(display);
    Visual const* visual = DefaultVisual(display, screen);
    internal::ChannelPlace const places[] = { internal::channel_place(visual->red_mask),
                                              internal::channel_place(visual->green_mask),
                                              internal::channel_place(visual->blue_mask) };
    std::vector<XColor> cells(std::size_t(std::max(visual->map_entries, 1)));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i].pixel = i;
        if (source == ColourSource::ChannelMaps) {
            // A channel with fewer levels repeats its top one.
            cells[i].pixel = 0;
            for (auto const& place : places)
                cells[i].pixel |= std::min<unsigned long>(i, place.top) << place.shift;
        }
    }
    internal::XErrorTrap trap(display);
    XQueryColors(display, DefaultColormap(display, screen), cells.data(), int(cells.size()));
    if (trap.failed())
        return fail(unreadable_text);
    entries.reserve(cells.size());
    for (auto const& cell : cells)
        entries.push_back({ cell.red, cell.green, cell.blue });
    return entries;
}

static void to_rgba(PixelDecoder const& decoder, XImage& image)
{
    decoder.to_rgba(reinterpret_cast<std::uint8_t*>(image.data), std::size_t(image.width),
                    std::size_t(image.height), std::size_t(image.bytes_per_line));
}

Result<> ScreenReader::prepare()
{
    TRY(open_connection(m_connection));
    Display* display = m_connection->display.get();
    auto area = TRY(current_area(display));
    // A plain read makes its memory anew each time: there is nothing to make ahead for it.
    if (!m_connection->shm_usable || !TRY(prepare_shared_image(*m_connection, area)))
        return {};
    auto* image = TRY(read_shared(*m_connection, area));
    // These pixels are thrown away: their colours need no colormap.
    to_rgba(PixelDecoder(layout_of(*image), colour_source(display)), *image);
    return {};
}

Result<ScreenPixels> ScreenReader::read_virtual_screen()
{
    TRY(open_connection(m_connection));
    Display* display = m_connection->display.get();
    auto area = TRY(current_area(display));
    auto* image = TRY(read_area(*m_connection, area));
    auto source = colour_source(display);
    auto colormap = TRY(read_colormap(display, source));
    to_rgba(PixelDecoder(layout_of(*image), source, colormap), *image);
    m_connection->area = area;
    m_connection->last_image = image;
    auto* pixels = reinterpret_cast<std::uint8_t*>(image->data);
    return ScreenPixels { area, { pixels, std::size_t(area.width) * area.height * 4 } };
}

std::span<std::uint8_t> ScreenReader::last_read_buffer()
{
    if (!m_connection || !m_connection->last_image)
        return {};
    auto const& area = m_connection->area;
    return { reinterpret_cast<std::uint8_t*>(m_connection->last_image->data),
             std::size_t(area.width) * area.height * 4 };
}

static void free_picture(internal::ScreenConnection& connection)
{
    if (connection.picture == None)
        return;
    XFreePixmap(connection.display.get(), connection.picture);
    connection.picture = None;
}

// Sends the image's buffer, packed 32-bit B, G, R, x by now, to the picture.
static void put_bgrx(internal::ScreenConnection& connection, Pixmap picture, GC context)
{
    Display* display = connection.display.get();
    int screen = DefaultScreen(display);
    auto const& area = connection.area;
    auto* image = connection.last_image;
    // The rows are packed (see bgrx_rows_to_rgba): the shared image serves as it is when its
    // rows were packed from the start, else a record of the packed rows goes by the socket.
    if (image == connection.shm_image.get() && image->bytes_per_line == 4 * image->width) {
        XShmPutImage(display, picture, context, image, 0, 0, 0, 0, area.width, area.height, False);
        return;
    }
    BorrowedXImagePtr packed(XCreateImage(display, DefaultVisual(display, screen),
                                          DefaultDepth(display, screen), ZPixmap, 0, image->data,
                                          area.width, area.height, 32, int(4 * area.width)));
    if (packed)
        XPutImage(display, picture, context, packed.get(), 0, 0, 0, 0, area.width, area.height);
}

// Turns the image's buffer back into the server's own pixels, and sends the image.
static void put_in_server_layout(internal::ScreenConnection& connection, Pixmap picture, GC context)
{
    Display* display = connection.display.get();
    auto const& area = connection.area;
    auto* image = connection.last_image;
    internal::bgrx_rows_to_layout(layout_of(*image), reinterpret_cast<std::uint8_t*>(image->data),
                                  area.width, area.height, std::size_t(image->bytes_per_line));
    if (image == connection.shm_image.get())
        XShmPutImage(display, picture, context, image, 0, 0, 0, 0, area.width, area.height, False);
    else
        XPutImage(display, picture, context, image, 0, 0, 0, 0, area.width, area.height);
}

Result<std::uint32_t> ScreenReader::send_picture()
{
    VERIFY(m_connection && m_connection->last_image);
    auto& connection = *m_connection;
    auto const& area = connection.area;
    Display* display = connection.display.get();
    free_picture(connection);
    // B, G, R go back into pixels only by masks: a colormap's entries may hold none of them.
    if (colour_source(display) != ColourSource::Masks)
        return fail(unreadable_text);
    internal::XErrorTrap trap(display);
    Pixmap picture = XCreatePixmap(display, DefaultRootWindow(display), area.width, area.height,
                                   DefaultDepth(display, DefaultScreen(display)));
    GC context = XCreateGC(display, picture, 0, nullptr);
    if (internal::is_bgrx(layout_of(*connection.last_image)))
        put_bgrx(connection, picture, context);
    else
        put_in_server_layout(connection, picture, context);
    XFreeGC(display, context);
    // Another connection shows it: it must exist before this call returns.
    XSync(display, False);
    if (trap.failed()) {
        XFreePixmap(display, picture);
        XSync(display, False);
        return fail(unreadable_text);
    }
    connection.picture = picture;
    return std::uint32_t(picture);
}

void ScreenReader::release()
{
    if (!m_connection)
        return;
    auto& connection = *m_connection;
    free_picture(connection);
    connection.drop_shared_image();
    connection.drop_plain_image();
    XSync(connection.display.get(), False);
}

} // namespace platform
