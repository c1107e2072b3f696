#include "tests/e2e/support/other_buttons.h"

#include "tests/e2e/support/input.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/support/poll_until.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace e2e {

namespace {

// The same picture drawn again may differ in a few edge pixels by a shade or three. A hover
// look, a switch, a text caret, a focus ring or a dialog changes more pixels, by more.
constexpr int shade = 6;
constexpr int stray_pixels = 4;

bool looks_alike(Image const& shown, Image const& before)
{
    if (shown.rgb.size() != before.rgb.size())
        return false;
    int differing = 0;
    for (std::size_t pixel = 0; pixel + 2 < shown.rgb.size(); pixel += 3)
        for (std::size_t channel = pixel; channel < pixel + 3; ++channel)
            if (std::abs(int(shown.rgb[channel]) - int(before.rgb[channel])) > shade) {
                ++differing;
                break;
            }
    return differing <= stray_pixels;
}

enum class Looks { AsBefore, Otherwise };

// Waits (bounded) until the window looks as before or otherwise; the last picture read.
std::optional<Image> wait_until_window_looks(WindowInfo const& window, Image const& before,
                                             Looks looks)
{
    std::optional<Image> shown;
    test::poll_until(
        [&] {
            shown = read_window(window);
            return shown && looks_alike(*shown, before) == (looks == Looks::AsBefore);
        },
        10s, 50ms);
    return shown;
}

} // namespace

void point_at(WindowInfo const& window, Place place)
{
    move_pointer(window.x + place.x, window.y + place.y);
}

bool click_shows_nothing(WindowInfo const& window, Place target, Place anchor, int button,
                         AfterClick after)
{
    point_at(window, anchor);
    if (!wait_for_page(window))
        return false;
    auto before = read_window(window);
    if (!before)
        return false;
    // The hover look has left the anchor or come to the target: the page follows the pointer.
    point_at(window, target);
    auto pointed = wait_until_window_looks(window, *before, Looks::Otherwise);
    if (!pointed || looks_alike(*pointed, *before)) {
        ADD_FAILURE() << "the window " << window << " shows no hover look at (" << target.x << ", "
                      << target.y << ") or (" << anchor.x << ", " << anchor.y << ")";
        return false;
    }
    click(button);
    if (after == AfterClick::SpaceAndEnter) {
        press_key("space");
        press_key("Return");
    }
    point_at(window, anchor);
    auto shown = wait_until_window_looks(window, *before, Looks::AsBefore);
    bool same = shown && looks_alike(*shown, *before);
    EXPECT_TRUE(same) << "after a click of button " << button
                      << (after == AfterClick::SpaceAndEnter ? " and Space and Enter" : "")
                      << " at (" << target.x << ", " << target.y << ") the window " << window
                      << " no longer shows what it showed before: "
                      << (shown ? differences(
                                      *shown, [&](int x, int y) { return before->at(x, y); }, shade)
                                : "it cannot be read");
    return same;
}

} // namespace e2e
