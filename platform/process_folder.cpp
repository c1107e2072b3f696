#include "platform/process_folder.h"

#include "base/unique_fd.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/paths.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

constexpr int ending_signals[] = { SIGTERM, SIGINT, SIGHUP, SIGQUIT };

// The ending signals held back until the folder has its helper, so that none ends this process
// with a folder nobody removes.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : ending_signals)
            sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &m_previous);
    }
    ~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    EndingSignalsHeld(EndingSignalsHeld const&) = delete;
    EndingSignalsHeld& operator=(EndingSignalsHeld const&) = delete;

    sigset_t const& previous() const { return m_previous; }

  private:
    sigset_t m_previous;
};

// The helper's life: it waits until the write end of the pipe closes, which happens when the
// last process holding it has ended, then removes the folder.
[[noreturn]] void remove_when_ended(int read_end, std::string const& folder,
                                    sigset_t const& previous_mask)
{
    for (int signal : ending_signals)
        std::signal(signal, SIG_IGN);
    ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    // Nothing of this process's stays open in the helper: not the output a caller reads until
    // its end, not the pipe's write end, not a mount's folder.
    if (read_end < 3)
        read_end = ::fcntl(read_end, F_DUPFD, 3);
    if (int null = ::open("/dev/null", O_RDWR); null >= 0) {
        for (int standard = 0; standard < 3; ++standard)
            ::dup2(null, standard);
    }
    ::close_range(3, static_cast<unsigned>(read_end) - 1, 0);
    ::close_range(static_cast<unsigned>(read_end) + 1, ~0U, 0);
    (void)::chdir("/");
    char byte;
    ssize_t got;
    do
        got = ::read(read_end, &byte, 1);
    while (got > 0 || (got < 0 && errno == EINTR));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    ::_exit(0);
}

} // namespace

Result<std::string> create_process_folder(std::string_view prefix)
{
    EndingSignalsHeld held;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return fail(last_os_error_text());
    UniqueFd read_end(ends[0]);
    // Open as long as this process lives: its end is what the helper waits for.
    int const write_end = ends[1];
    auto made = create_private_temporary_folder(prefix);
    if (!made) {
        ::close(write_end);
        return made;
    }
    auto folder = resolved_path(*made);
    pid_t helper = ::fork();
    if (helper == 0)
        remove_when_ended(read_end.get(), folder, held.previous());
    if (helper < 0) {
        auto error = last_os_error_text();
        ::close(write_end);
        (void)remove_empty_folder(folder);
        return fail(error);
    }
    return folder;
}

} // namespace platform
