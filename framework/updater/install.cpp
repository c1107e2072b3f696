#include "framework/updater/install.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace framework::updater {

static std::string os_error(int code)
{
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

std::vector<std::string> package_arguments(Release const& release)
{
    std::vector<std::string> arguments;
    switch (release.install_mode) {
    case InstallMode::Quiet:
        arguments.emplace_back("/S");
        break;
    case InstallMode::Passive:
        arguments.emplace_back("/P");
        break;
    case InstallMode::BasicUi:
        break;
    }
    for (auto const* switch_text : { "/UPDATE", "/R", "/ARGS" })
        arguments.emplace_back(switch_text);
    arguments.insert(arguments.end(), release.start_arguments.begin(), release.start_arguments.end());
    return arguments;
}

namespace {

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;

    int get() const { return m_fd; }
    // Closes now and reports the outcome of close itself.
    int close()
    {
        int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

}

static std::filesystem::path temporary_root()
{
    if (char const* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && tmpdir[0] == '/')
        return tmpdir;
    return "/tmp";
}

static void remove_quietly(std::filesystem::path const& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

static Result<> write_all(int fd, std::span<std::uint8_t const> bytes)
{
    while (!bytes.empty()) {
        auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail(os_error(errno));
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

// Makes the private folder and writes the package into it; returns the file's path.
static Result<std::filesystem::path> write_package(std::span<std::uint8_t const> package, std::filesystem::path& folder)
{
    auto pattern = (temporary_root() / "updater-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return fail(os_error(errno));
    folder = pattern;
    auto path = folder / "package";
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700));
    if (file.get() < 0)
        return fail(os_error(errno));
    TRY(write_all(file.get(), package));
    // The mode passed to open is narrowed by the umask; the package must be executable.
    if (::fchmod(file.get(), 0700) != 0 || ::fsync(file.get()) != 0 || file.close() != 0)
        return fail(os_error(errno));
    return path;
}

static Result<> start_package(std::filesystem::path const& path, std::vector<std::string> const& arguments)
{
    std::vector<std::string> texts { path.string() };
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (int error = posix_spawnattr_init(&attributes); error != 0)
        return fail(os_error(error));
    // Its own session, so that it outlives this process and its terminal; no signal blocked or
    // ignored by this process is passed on to it.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    int error = 0;
    // Another thread's fork may still hold the written file open for a moment (ETXTBSY).
    for (int attempt = 0; attempt < 50; ++attempt) {
        pid_t pid = 0;
        error = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), environ);
        if (error != ETXTBSY)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return fail(os_error(error));
    return {};
}

Result<> install_release(Release const& release, std::span<std::uint8_t const> package)
{
    std::filesystem::path folder;
    auto path = write_package(package, folder);
    if (!path) {
        if (!folder.empty())
            remove_quietly(folder);
        return fail("The update package could not be written: " + path.error());
    }
    auto started = start_package(*path, package_arguments(release));
    if (!started) {
        remove_quietly(folder);
        return fail("The update package could not be started: " + started.error());
    }
    return {};
}

}
