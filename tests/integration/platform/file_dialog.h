#pragma once

// File dialogs of this process answered as a user would, for tests whose dialog call blocks a
// worker thread while this thread (the UI thread) runs the main loop.

#include "tests/integration/platform/main_loop.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test {

// Runs a dialog call on a worker thread, as the blocking pool does, and keeps the UI thread's
// main loop (this thread) going.
template <typename Answer> class DialogCall {
  public:
    template <typename Call>
    explicit DialogCall(Call call)
        : m_thread([this, call] {
              m_answer = call();
              m_done = true;
              g_main_context_wakeup(nullptr);
          })
    {
    }
    // A dialog left open by a failed test is cancelled, so that the worker can end.
    ~DialogCall()
    {
        if (!m_done) {
            GList* windows = gtk_window_list_toplevels();
            for (GList* window = windows; window != nullptr; window = window->next)
                if (GTK_IS_DIALOG(window->data))
                    gtk_dialog_response(GTK_DIALOG(window->data), GTK_RESPONSE_CANCEL);
            g_list_free(windows);
            if (!iterate_until([this] { return done(); }, std::chrono::seconds(10))) {
                std::fprintf(stderr, "the dialog call never ended\n");
                std::abort();
            }
        }
    }

    bool done() const { return m_done; }

    // Waits, serving the main loop, until the call has answered.
    std::optional<Answer> answer()
    {
        EXPECT_TRUE(iterate_until([this] { return done(); }, std::chrono::seconds(60)))
            << "the dialog call did not answer";
        return m_answer;
    }

  private:
    std::optional<Answer> m_answer;
    std::atomic<bool> m_done = false;
    std::jthread m_thread;
};

// The file dialog of this process once the X server shows it (it can take the focus then), or
// null.
inline GtkWindow* open_file_dialog()
{
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window != nullptr; window = window->next) {
        if (!GTK_IS_FILE_CHOOSER(window->data))
            continue;
        GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window->data));
        XWindowAttributes attributes;
        if (shown != nullptr &&
            XGetWindowAttributes(GDK_WINDOW_XDISPLAY(shown), GDK_WINDOW_XID(shown), &attributes) &&
            attributes.map_state == IsViewable)
            found = GTK_WINDOW(window->data);
    }
    g_list_free(windows);
    return found;
}

// Waits for the file dialog to be on the screen.
inline GtkWindow* wait_for_file_dialog()
{
    EXPECT_TRUE(
        iterate_until([] { return open_file_dialog() != nullptr; }, std::chrono::seconds(30)))
        << "no file dialog appeared";
    return open_file_dialog();
}

// Focuses the file dialog and sends it keys, as a user would, through xdotool.
inline void answer_dialog(std::vector<std::string> const& keys)
{
    GtkWindow* dialog = wait_for_file_dialog();
    ASSERT_NE(dialog, nullptr);
    auto window = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(dialog)));
    std::vector<std::string> command = { "xdotool", "windowfocus", "--sync",
                                         std::to_string(window) };
    command.insert(command.end(), keys.begin(), keys.end());
    ASSERT_TRUE(run_while_serving(command).succeeded);
}

} // namespace test
