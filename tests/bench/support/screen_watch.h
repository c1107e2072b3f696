#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace bench {

// Sixteen pixels spread over the screen in a 4 × 4 grid, as 0xRRGGBB.
using Probes = std::array<std::uint32_t, 16>;

// A connection of its own to the X server of $DISPLAY: watches the top-level windows, reads
// probe pixels of the screen and sends input through XTest, as a user's keyboard and mouse.
class ScreenWatch {
  public:
    // Exits the program with a message when no display can be opened.
    ScreenWatch();
    ~ScreenWatch();
    ScreenWatch(ScreenWatch const&) = delete;
    ScreenWatch& operator=(ScreenWatch const&) = delete;

    unsigned width() const;
    unsigned height() const;

    // Whether a top-level window that covers the whole screen is viewable now.
    bool full_screen_window_viewable();
    Probes probes();
    // Every probe within tolerance of expected, in each channel.
    bool probes_match(Probes const& expected, int tolerance);

    // A key by its X key-symbol name ("Print", "Escape", "s", "Control_L").
    void key_down(std::string const& name);
    void key_up(std::string const& name);
    void press_key(std::string const& name);
    void move_pointer(int x, int y);
    void press_button();
    void release_button();

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace bench
