/*
 * Starts the program and waits on the fake host until its tray item answers, quits it through its
 * tray menu, and checks or closes its windows by title through X. quit takes the ReadyProgram that
 * start_ready returned.
 */
#include "tests/e2e/support/tray_program_test.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/support/x_connection.h"

namespace e2e {

std::optional<ReadyProgram> TrayProgramTest::start_ready(ProgramOptions options)
{
    auto& program = start(std::move(options));
    auto item = m_host.wait_for_item();
    if (!item) {
        // Whether it hangs, ended by itself or was ended by another: the error tells which.
        if (program.is_running())
            ADD_FAILURE() << "the program still runs; its standard error:\n"
                          << program.standard_error();
        else if (auto code = program.wait_for_exit(0ms))
            ADD_FAILURE() << "the program ended with exit code " << *code
                          << "; its standard error:\n"
                          << program.standard_error();
        return std::nullopt;
    }
    // One round trip through the program's main loop after the setup.
    if (!m_host.menu(*item))
        return std::nullopt;
    return ReadyProgram { &program, *item };
}

bool TrayProgramTest::quit(ReadyProgram const& ready)
{
    if (!m_host.click_menu_entry(ready.item, "Выход"))
        return false;
    auto code = ready.program->wait_for_exit();
    EXPECT_EQ(code, 0) << ready.program->standard_error();
    // The bus is checked only when the exit code was 0.
    return code == 0 && m_host.wait_for_no_items();
}

bool TrayProgramTest::is_viewable(std::string_view title) const
{
    for (auto const& window : windows().windows_titled(title))
        if (window.viewable)
            return true;
    return false;
}

void TrayProgramTest::request_close(std::string_view title) const
{
    auto found = windows().windows_titled(title);
    // An ASSERT in a void function returns from it at once, so nothing is sent when the window or
    // the display is missing.
    ASSERT_FALSE(found.empty()) << "no window " << title;
    Display* display = open_test_display();
    ASSERT_TRUE(display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = found.front().id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask, the event goes to the client that created the window. XSync sends it
    // before the connection closes. Only the first window with the title is asked to close.
    XSendEvent(display, found.front().id, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
}

} // namespace e2e
