#pragma once

#include <string>

// Keyboard and pointer input sent to the X server through XTest (xdotool), as a user's would
// arrive. Each call returns once its events were sent; a failing xdotool fails the test.
namespace e2e {

// Presses and releases a key or a combination, in xdotool's names: "Print", "Escape",
// "ctrl+shift+s" (modifiers down first, up last).
void press_key(std::string const& combination);
// Holds a key (or combination) down, or lets it go.
void key_down(std::string const& combination);
void key_up(std::string const& combination);
// Types text into whatever has the keyboard focus, key by key.
void type_text(std::string const& text);

// Gives the window (an X id) the keyboard focus and waits until the server has it there.
void focus_window(unsigned long window);

// Moves the pointer to root coordinates and waits until the server has it there.
void move_pointer(int x, int y);
// Moves the pointer from one place to another in a few steps, so that the motion is seen.
void move_pointer_in_steps(int from_x, int from_y, int to_x, int to_y);
// Buttons: 1 left, 2 middle, 3 right, 8 back, 9 forward.
void press_button(int button = 1);
void release_button(int button = 1);
void click(int button = 1);
// Presses at from, moves to to in steps, releases there.
void drag(int from_x, int from_y, int to_x, int to_y, int button = 1);

} // namespace e2e
