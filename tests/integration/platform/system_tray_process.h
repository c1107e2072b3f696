#pragma once

#include "tests/integration/platform/main_loop.h"

#include <gdk/gdk.h>
#include <glib-unix.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace test {

// Runs the stand-in XEmbed system tray (helpers/fake_system_tray.cpp) for one test.
class SystemTrayProcess {
  public:
    SystemTrayProcess()
    {
        char* argv[] = { const_cast<char*>(QUILLMARK_FAKE_SYSTEM_TRAY), nullptr };
        int output = -1;
        if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                      nullptr, &m_pid, nullptr, &output, nullptr, nullptr))
            return;
        m_output = fdopen(output, "r");
        m_ready = next_line() == "ready";
    }
    ~SystemTrayProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output != nullptr)
            fclose(m_output);
    }
    SystemTrayProcess(SystemTrayProcess const&) = delete;
    SystemTrayProcess& operator=(SystemTrayProcess const&) = delete;

    // Whether the tray owns its selection and has announced itself.
    bool is_ready() const { return m_ready; }

    // Runs the main loop until the tray reports a docked, shown icon; gives its middle.
    std::optional<std::pair<int, int>> wait_for_icon()
    {
        bool readable = false;
        auto source = g_unix_fd_add(
            fileno(m_output), G_IO_IN,
            [](gint, GIOCondition, gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &readable);
        if (!iterate_until([&] { return readable; }, std::chrono::seconds(10))) {
            g_source_remove(source);
            return std::nullopt;
        }
        int x = 0, y = 0;
        if (std::sscanf(next_line().c_str(), "icon %d %d", &x, &y) != 2)
            return std::nullopt;
        return std::pair { x, y };
    }

  private:
    std::string next_line()
    {
        char line[128];
        if (m_output == nullptr || std::fgets(line, sizeof(line), m_output) == nullptr)
            return {};
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    GPid m_pid = -1;
    FILE* m_output = nullptr;
    bool m_ready = false;
};

// Lets every event that the server has sent so far be handled.
inline void handle_pending_events()
{
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
}

} // namespace test
