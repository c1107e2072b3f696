/*
 * Converts between the default screen's pixel values and 8-bit RGB. On a true-colour visual,
 * Channel works out both directions from the channel masks. On other visuals, colours_of_pixels
 * asks the server for colormap entries. ExactColours allocates a colour cube in the default
 * colormap, which nearest indexes and the destructor frees.
 */
#include "tests/support/screen_colours.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <map>

namespace test {

namespace {

// One channel of a true-colour mask: its lowest bit, width and largest level; a red mask of 0xF800
// gives shift 11, bits 5, top 31.
struct Channel {
    int shift = 0;
    int bits = 0;
    unsigned long top = 0;

    explicit Channel(unsigned long mask)
        : shift(std::countr_zero(mask)), bits(std::popcount(mask)), top(mask >> shift)
    {
    }

    std::uint8_t colour(unsigned long pixel) const
    {
        auto level = (pixel >> shift) & top;
        // Rounds level × 255 / top to the nearest value by adding top before halving: level 16 of
        // 31 gives (8160 + 31) / 62 = 132.
        return std::uint8_t((2 * level * 255 + top) / (2 * top));
    }

    // The level that shows the value: the nearest one, or for channels of more than 8 bits the
    // value's bits repeated (which shows as the value itself).
    unsigned long level(std::uint8_t value) const
    {
        // Repeats the byte and keeps the top bits: 128 becomes 0x8080, and for 10 bits 0x8080 >> 6
        // = 514, which colour shows as 128 again.
        if (bits > 8)
            return (unsigned long)(value * 0x0101u) >> (16 - bits);
        // Rounds value × top / 255 to the nearest level: 132 with top 31 gives (8184 + 255) / 510
        // = 16.
        return (2 * value * top + 255) / 510;
    }
};

std::uint8_t eight_bits(unsigned short channel)
{
    // Rounds a 16-bit colormap channel to 8 bits: 0x8080 gives 128, 65535 gives 255.
    return std::uint8_t((channel * 255u + 32767u) / 65535u);
}

Rgb true_colour_of(Visual const* visual, unsigned long pixel)
{
    return { Channel(visual->red_mask).colour(pixel), Channel(visual->green_mask).colour(pixel),
             Channel(visual->blue_mask).colour(pixel) };
}

} // namespace

std::vector<Rgb> colours_of_pixels(Display* display, std::vector<unsigned long> const& pixels)
{
    int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    std::vector<Rgb> colours;
    colours.reserve(pixels.size());
    if (visual->c_class == TrueColor) {
        for (auto pixel : pixels)
            colours.push_back(true_colour_of(visual, pixel));
        return colours;
    }
    // Each value asked of the server once.
    std::map<unsigned long, Rgb> known;
    // The map holds each distinct pixel once, in sorted order, which is also the order the cells
    // are sent in.
    for (auto pixel : pixels)
        known[pixel] = {};
    std::vector<XColor> cells;
    for (auto const& [pixel, colour] : known) {
        XColor cell {};
        cell.pixel = pixel;
        cells.push_back(cell);
    }
    // XQueryColors fills in the red, green and blue of each cell from its pixel.
    XQueryColors(display, DefaultColormap(display, screen), cells.data(), int(cells.size()));
    for (auto const& cell : cells)
        known[cell.pixel] = { eight_bits(cell.red), eight_bits(cell.green), eight_bits(cell.blue) };
    // The answers follow the input order, duplicates included.
    for (auto pixel : pixels)
        colours.push_back(known[pixel]);
    return colours;
}

ExactColours::ExactColours(Display* display)
    : m_display(display), m_visual(DefaultVisual(display, DefaultScreen(display)))
{
    if (is_true_colour())
        return;
    Colormap colormap = DefaultColormap(display, DefaultScreen(display));
    // A cube of as many levels a channel as the colormap has room for.
    for (int levels = 6; levels >= 2; --levels) {
        bool allocated = true;
        for (int i = 0; allocated && i < levels * levels * levels; ++i) {
            auto value = [levels](int level) {
                return (unsigned short)(level * 65535 / (levels - 1));
            };
            // i counts in base levels with red as the highest digit: with 6 levels, i = 43 is red
            // 1, green 1, blue 1.
            XColor cell { .pixel = 0,
                          .red = value(i / (levels * levels)),
                          .green = value(i / levels % levels),
                          .blue = value(i % levels),
                          .flags = DoRed | DoGreen | DoBlue,
                          .pad = 0 };
            // The first colour the colormap refuses ends this size; whatever was allocated is
            // freed below before a smaller cube is tried.
            allocated = XAllocColor(display, colormap, &cell) != 0;
            if (allocated)
                m_palette.push_back(
                    { { eight_bits(cell.red), eight_bits(cell.green), eight_bits(cell.blue) },
                      cell.pixel });
        }
        if (allocated) {
            m_levels = levels;
            return;
        }
        for (auto const& shown : m_palette)
            XFreeColors(display, colormap, const_cast<unsigned long*>(&shown.pixel), 1, 0);
        m_palette.clear();
    }
    // Reached only when not even 2 levels a channel fit.
    m_problem = "the default colormap has no room for a palette of 8 colours";
}

ExactColours::~ExactColours()
{
    Colormap colormap = DefaultColormap(m_display, DefaultScreen(m_display));
    // Frees only what was allocated: on true colour, and after a failed constructor, the palette
    // is empty.
    for (auto const& shown : m_palette)
        XFreeColors(m_display, colormap, const_cast<unsigned long*>(&shown.pixel), 1, 0);
}

bool ExactColours::is_true_colour() const
{
    return m_visual->c_class == TrueColor;
}

ExactColours::Shown ExactColours::nearest(Rgb wanted) const
{
    if (is_true_colour()) {
        Channel const red(m_visual->red_mask), green(m_visual->green_mask),
            blue(m_visual->blue_mask);
        // The pixel joins each channel's nearest level at its shift, and the colour is read back
        // from that pixel, so it can differ slightly from wanted.
        unsigned long pixel = red.level(wanted.red) << red.shift |
                              green.level(wanted.green) << green.shift |
                              blue.level(wanted.blue) << blue.shift;
        return { true_colour_of(m_visual, pixel), pixel };
    }
    // With no palette (the colormap was full), the default Shown comes back: black at pixel 0.
    if (m_palette.empty())
        return {};
    // index rounds a value to the nearest cube level (200 with 6 levels gives (1000 + 127) / 255 =
    // 4); the three indices give the position in red-slowest order.
    auto index = [this](std::uint8_t value) { return (value * (m_levels - 1) + 127) / 255; };
    return m_palette[std::size_t((index(wanted.red) * m_levels + index(wanted.green)) * m_levels +
                                 index(wanted.blue))];
}

} // namespace test
