#include "installer/running_program.h"

#include "installer/product.h"
#include "platform/process_scan.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace installer {

namespace {

std::string running_text()
{
    return std::string(product::display_name) +
           " запущен! Пожалуйста, закройте приложение и попробуйте еще раз.";
}

std::string question_text()
{
    return std::string(product::display_name) + " запущен!\nНажмите OK чтобы закрыть приложение";
}

std::string not_closed_text()
{
    return "Не удалось закрыть " + std::string(product::display_name) +
           ". Пожалуйста, закройте приложение и попробуйте еще раз";
}

std::string no_rights_text()
{
    return "Нет прав на закрытие " + std::string(product::display_name) +
           ", закройте его и попробуйте снова";
}

// A found process, held by a descriptor so that a reused number is never signalled.
class TrackedProcess {
  public:
    explicit TrackedProcess(int pid) : m_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~TrackedProcess()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TrackedProcess(TrackedProcess&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    TrackedProcess(TrackedProcess const&) = delete;
    TrackedProcess& operator=(TrackedProcess const&) = delete;

    // Whether the process already ended (or never could be held).
    bool has_ended() const
    {
        if (m_fd < 0)
            return true;
        pollfd item { m_fd, POLLIN, 0 };
        return ::poll(&item, 1, 0) == 1;
    }
    // The signal's errno, 0 when it was sent or the process has ended meanwhile.
    int send(int signal) const
    {
        if (m_fd < 0 || ::syscall(SYS_pidfd_send_signal, m_fd, signal, nullptr, 0) == 0)
            return 0;
        return errno == ESRCH ? 0 : errno;
    }
    int fd() const { return m_fd; }

  private:
    int m_fd = -1;
};

// Waits until every process has ended or the time is up; whether all ended.
bool wait_for_end(std::vector<TrackedProcess> const& processes, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        std::vector<pollfd> items;
        for (auto const& process : processes)
            if (!process.has_ended())
                items.push_back({ process.fd(), POLLIN, 0 });
        if (items.empty())
            return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Returns when one of them ends; the loop looks again for the others.
        ::poll(items.data(), items.size(), static_cast<int>(left.count()));
    }
}

void print_console_line(std::string const& text)
{
    bool terminal = ::isatty(STDOUT_FILENO) == 1;
    std::printf(terminal ? "\033[31m%s\033[0m\n" : "%s\n", text.c_str());
    std::fflush(stdout);
}

std::optional<std::string> failed(std::string const& text, RunKind kind)
{
    if (kind != RunKind::Silent)
        return text;
    print_console_line(text == not_closed_text() ? running_text() : text);
    return std::string();
}

} // namespace

std::optional<std::string> close_running_program(std::string const& path, RunKind kind,
                                                 ProgressSink& sink, ClosingTimes times)
{
    auto found = platform::processes_running_program(path);
    if (found.empty())
        return std::nullopt;
    std::vector<TrackedProcess> processes;
    for (auto const& process : found) {
        // A process the engine may not look at, or not signal, cannot be closed by it.
        if (!process.program_path || ::kill(process.pid, 0) != 0)
            return failed(no_rights_text(), kind);
        processes.emplace_back(process.pid);
    }
    if (kind == RunKind::Interactive && !sink.ask_ok_cancel(question_text()))
        return running_text();
    wait_for_end(processes, times.before_terminate);

    for (auto const& process : processes)
        if (process.send(SIGTERM) == EPERM)
            return failed(no_rights_text(), kind);
    if (!wait_for_end(processes, times.after_terminate)) {
        for (auto const& process : processes)
            process.send(SIGKILL);
        wait_for_end(processes, times.after_kill);
    }
    bool all_ended = std::ranges::all_of(processes, &TrackedProcess::has_ended);
    if (!all_ended || !platform::processes_running_program(path).empty())
        return failed(not_closed_text(), kind);
    return std::nullopt;
}

} // namespace installer
