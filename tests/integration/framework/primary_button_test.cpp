#include "input_steps.h"

#include <string>
#include <utility>
#include <vector>

using framework_test::checks;
using framework_test::InputStep;

// Real clicks through the X server: on a page of the framework's, only the primary button
// activates anything. A middle or right click on a check box, on a label of one, on a button,
// a link or the label of a field reaches the page as an auxclick and does nothing else: no
// switch, no link followed, no focus moved; a left click and the keyboard do what they always
// did, and the middle button still pastes into a text field. A press of those buttons on the
// drag region moves no window. The back and forward buttons reach the page not at all, and the
// wheel still scrolls it.

namespace {

// In the window at (100, 100), as the page lays them out, and what a left click on each makes
// the page report.
struct Control {
    char const* id;
    int x;
    int y;
    std::vector<std::string> left_click;
};

std::vector<Control> const controls = {
    { "wrapping", 175, 170, { "click wrapping", "click wrapped", "change wrapped" } },
    { "naming", 375, 170, { "click naming", "click named", "change named" } },
    { "named", 375, 220, { "click named", "change named" } },
    { "button", 175, 270, { "click button" } },
    { "link", 375, 270, { "click link", "hashchange #followed" } },
    { "field-label", 175, 320, { "click field-label", "click field", "focus field" } },
};

std::string place(int x, int y)
{
    return "mousemove --sync " + std::to_string(x) + " " + std::to_string(y);
}

std::vector<InputStep> steps()
{
    std::vector<InputStep> all;
    // A press on the drag region that would move the window with the pointer; the window
    // stays, or every click below would miss.
    for (char const* button : { "2", "3" })
        all.push_back({ place(200, 120) + " mousedown " + button + " " + place(300, 125) +
                            " mouseup " + button,
                        { "auxclick region" } });
    // (A move with --sync to where the pointer is already would wait for ever.)
    for (auto const& control : controls) {
        std::vector<std::string> reports { std::string("auxclick ") + control.id };
        all.push_back({ place(control.x, control.y) + " click 2", reports });
        all.push_back({ "click 3", reports });
    }
    for (auto const& control : controls)
        all.push_back({ place(control.x, control.y) + " click 1", control.left_click });
    // The keyboard activates as before, on what a left click focused: a press of the other
    // buttons moves the focus nowhere else.
    all.push_back({ place(375, 220) + " click 1", { "click named", "change named" } });
    all.push_back({ "key space", { "click named", "change named" } });
    // The back and forward buttons reach the page not at all: their clicks (single, double and
    // triple) activate nothing and move the focus nowhere, Space still switches what the left
    // click focused; their drag on the region is no click of it; a left click that they fall
    // into stays a click.
    auto const focused_named_switches = std::vector<std::string> { "click named", "change named" };
    for (auto const& control : controls)
        all.push_back(
            { place(control.x, control.y) +
                  " click --repeat 3 --delay 40 8 click --repeat 3 --delay 40 9 key space",
              focused_named_switches });
    for (char const* button : { "8", "9" })
        all.push_back({ place(200, 120) + " mousedown " + button + " " + place(300, 125) +
                            " mouseup " + button + " key space",
                        focused_named_switches });
    all.push_back({ place(175, 170) + " mousedown 8 mousedown 1 " + place(180, 175) +
                        " mouseup 8 " + place(175, 170) + " mouseup 1",
                    { "click wrapping", "click wrapped", "change wrapped" } });
    all.push_back({ place(375, 220) + " click 1", { "click named", "change named" } });
    all.push_back({ place(175, 270) + " click 3", { "auxclick button" } });
    all.push_back({ "click 2", { "auxclick button" } });
    all.push_back({ "key space", { "click named", "change named" } });
    all.push_back({ "click 1", { "click button" } });
    all.push_back({ "key Return", { "click button" } });
    all.push_back({ "key space", { "click button" } });
    // The middle button pastes into a text field, as on any X desktop, what the left click on
    // the field's label selected there.
    all.push_back({ place(375, 320) + " click 3", { "auxclick field" } });
    all.push_back({ "click 2", { "focus field", "auxclick field", "input insertFromPaste" } });
    // The wheel's buttons scroll the page.
    all.push_back({ "click 5", { "scroll down" } });
    all.push_back({ "click 7", { "scroll right" } });
    return all;
}

std::pair<int, int> window_position()
{
    gint x = 0, y = 0;
    gtk_window_get_position(framework_test::find_gtk_window("test main"), &x, &y);
    return { x, y };
}

void run_primary_button_scenario()
{
    framework_test::run_input_steps({
        .page = "primary_button.html",
        .width = 400,
        .height = 300,
        .steps = steps(),
        .check_at_end =
            [] {
                checks.equal(
                    window_position(), std::pair(100, 100),
                    "the window's place after presses of other buttons on its drag region");
            },
    });
}

} // namespace

TEST(PrimaryButton, OnlyTheLeftButtonAndTheKeyboardActivateSwitchesLabelsButtonsAndLinks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_primary_button_scenario(), testing::ExitedWithCode(0), "");
}
