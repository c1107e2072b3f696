#pragma once

// The program with a desktop around it: a notification area (the fake status notifier host) on
// the session bus, and window close requests as a window manager sends them.

#include "tests/e2e/support/program_test.h"
#include "tests/e2e/support/x_connection.h"
#include "tests/support/fake_status_notifier_host.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <optional>
#include <string_view>

namespace e2e {

// A started program whose setup has run, with its tray item.
struct ReadyProgram {
    Program* program;
    test::RegisteredItem item;
};

class TrayProgramTest : public ProgramTest {
  protected:
    // Starts the program and waits until its tray item is registered and has answered a call:
    // its setup has run by then (tray, hotkeys, the settings window or not). None on time-out.
    std::optional<ReadyProgram> start_ready(ProgramOptions options = {})
    {
        auto& program = start(std::move(options));
        auto item = m_host.wait_for_item();
        // One round trip through the program's main loop after the setup.
        if (!item || !m_host.menu(*item))
            return std::nullopt;
        return ReadyProgram { &program, *item };
    }

    bool is_viewable(std::string_view title) const
    {
        for (auto const& window : windows().windows_titled(title))
            if (window.viewable)
                return true;
        return false;
    }

    // Asks the window to close (WM_DELETE_WINDOW), as a window manager does on Alt+F4.
    void request_close(std::string_view title) const
    {
        auto found = windows().windows_titled(title);
        ASSERT_FALSE(found.empty()) << "no window " << title;
        Display* display = open_test_display();
        ASSERT_TRUE(display);
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = found.front().id;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, found.front().id, False, NoEventMask, &event);
        XSync(display, False);
        XCloseDisplay(display);
    }

    test::FakeStatusNotifierHost m_host;
};

} // namespace e2e
