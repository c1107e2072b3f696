#pragma once

// The program with a desktop around it: a notification area (the fake status notifier host) on
// the session bus, and window close requests as a window manager sends them.

#include "tests/e2e/support/program_test.h"
#include "tests/support/fake_status_notifier_host.h"

#include <optional>
#include <string_view>

namespace e2e {

// A started program whose setup has run, with its tray item.
struct ReadyProgram {
    Program* program;
    test::RegisteredItem item;
};

// The fake host is on the session bus before any program starts.
class TrayProgramTest : public ProgramTest {
  protected:
    // Starts the program and waits until its tray item is registered and has answered a call
    // (served on the program's UI thread): its setup has run by then (tray, hotkeys, the
    // settings window or not). None on time-out; the test has then failed.
    std::optional<ReadyProgram> start_ready(ProgramOptions options = {});

    // Chooses "Выход" in its tray menu; whether the program then ended with exit code 0 and its
    // tray item left the bus (the test fails otherwise).
    bool quit(ReadyProgram const& ready);

    // Whether a window with the title is on the screen now.
    bool is_viewable(std::string_view title) const;

    // Asks the window with the title to close (WM_DELETE_WINDOW), as a window manager does on
    // Alt+F4.
    void request_close(std::string_view title) const;

    test::FakeStatusNotifierHost m_host;
};

} // namespace e2e
