/*
 * Forks a child that tries to load the WebKit runtime and exits 0 only when it loads;
 * runtime_is_present reaps it once and caches the answer, and the destructor calls it so a started
 * child is reaped.
 */
#include "installer/runtime_check.h"

#include "platform/webkit_runtime.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace installer {

RuntimeCheck::RuntimeCheck(int pid) : m_pid(pid)
{
}

// The moved-from check gets pid -1, so its destructor does not wait again.
RuntimeCheck::RuntimeCheck(RuntimeCheck&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_present(other.m_present)
{
}

RuntimeCheck::~RuntimeCheck()
{
    runtime_is_present();
}

RuntimeCheck RuntimeCheck::start()
{
    auto pid = ::fork();
    if (pid == 0)
        ::_exit(platform::is_webkit_runtime_loadable() ? 0 : 1);
    if (pid < 0) {
        // No process to ask: the engine asks itself.
        RuntimeCheck check(-1);
        check.m_present = platform::is_webkit_runtime_loadable();
        return check;
    }
    return RuntimeCheck(pid);
}

RuntimeCheck RuntimeCheck::skipped()
{
    return RuntimeCheck(-1);
}

bool RuntimeCheck::runtime_is_present()
{
    if (m_pid < 0)
        return m_present;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    // A crash or a non-zero exit counts as absent.
    m_present = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m_present;
}

} // namespace installer
