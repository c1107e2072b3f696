#pragma once

#include "tests/support/rgb.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace test {

// What the default screen of the display shows for each of the pixel values, 8 bits a channel:
// a true-colour level of n bits as round(level × 255 / (2^n − 1)), any other visual's value as
// its colormap entry now (16 bits a channel, rounded to 8).
std::vector<Rgb> colours_of_pixels(Display* display, std::vector<unsigned long> const& pixels);

// Colours that the default screen of a display shows exactly, with the pixel values that show
// them, for tests that put known pixels on the screen. On true colour these are the levels of
// each channel; on other visuals (a colormap, direct colour) a palette that it allocates in the
// default colormap and frees at its end: while it lives the server holds those colours.
class ExactColours {
  public:
    // The display must outlive it.
    explicit ExactColours(Display* display);
    ~ExactColours();
    ExactColours(ExactColours const&) = delete;
    ExactColours& operator=(ExactColours const&) = delete;

    // Why it has no colours (a full colormap); empty when it has them.
    std::string const& problem() const { return m_problem; }

    // Whether the screen shows pixels by their channels' masks.
    bool is_true_colour() const;

    struct Shown {
        Rgb colour;
        unsigned long pixel = 0;
    };
    // The exact colour nearest to the one wanted, and its pixel value.
    Shown nearest(Rgb wanted) const;

  private:
    Display* m_display;
    Visual* m_visual;
    // Levels a channel of the palette has, and its colours: red the slowest, blue the fastest.
    int m_levels = 0;
    std::vector<Shown> m_palette;
    std::string m_problem;
};

} // namespace test
