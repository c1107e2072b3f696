/*
 * Drives the X server as a user would, and each function runs xdotool through run_tool_checked.
 * move_pointer first reads the pointer's location and may skip the move. drag and
 * move_pointer_in_steps combine the single-event functions, so the program sees a press, then
 * motion in between, then a release, in that order.
 */
#include "tests/e2e/support/input.h"

#include "tests/e2e/support/tool.h"

namespace e2e {

void press_key(std::string const& combination)
{
    run_tool_checked({ "xdotool", "key", combination });
}

void key_down(std::string const& combination)
{
    run_tool_checked({ "xdotool", "keydown", combination });
}

void key_up(std::string const& combination)
{
    run_tool_checked({ "xdotool", "keyup", combination });
}

void type_text(std::string const& text)
{
    // xdotool waits 10 ms between keys, so that the receiving program sees each key separately.
    run_tool_checked({ "xdotool", "type", "--delay", "10", text });
}

void focus_window(unsigned long window)
{
    run_tool_checked({ "xdotool", "windowfocus", "--sync", std::to_string(window) });
}

void move_pointer(int x, int y)
{
    // "--sync" waits for the pointer to move, which never comes when it is there already.
    auto location = run_tool({ "xdotool", "getmouselocation", "--shell" });
    // The --shell output begins with the X= and Y= lines. When it starts with "X=100\nY=50\n" for
    // (100, 50), the pointer is already there.
    auto here = "X=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\n";
    if (location.status == 0 && location.output.starts_with(here))
        return;
    run_tool_checked({ "xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y) });
}

void press_button(int button)
{
    run_tool_checked({ "xdotool", "mousedown", std::to_string(button) });
}

void release_button(int button)
{
    run_tool_checked({ "xdotool", "mouseup", std::to_string(button) });
}

void click(int button)
{
    run_tool_checked({ "xdotool", "click", std::to_string(button) });
}

void move_pointer_in_steps(int from_x, int from_y, int to_x, int to_y)
{
    constexpr int steps = 8;
    move_pointer(from_x, from_y);
    // Moves in integer eighths: from 0 to 80 the pointer visits 10, 20, up to 80. At step 8 the
    // factor step/steps is 1, so the pointer ends exactly on the target.
    for (int step = 1; step <= steps; ++step)
        move_pointer(from_x + (to_x - from_x) * step / steps,
                     from_y + (to_y - from_y) * step / steps);
}

void drag(int from_x, int from_y, int to_x, int to_y, int button)
{
    // The pointer moves before the press, so that the press lands at the start point.
    move_pointer(from_x, from_y);
    press_button(button);
    move_pointer_in_steps(from_x, from_y, to_x, to_y);
    release_button(button);
}

} // namespace e2e
