// The page-engine bootstrapper: CMake target "webkit_bootstrapper", program file
// "quillmark-webkit-bootstrapper". The setup program and the installer package carry it and run
// it as "<file> /silent /install" when WebKitGTK 4.1 cannot be loaded. It installs the runtime
// library with the system's package manager without asking anything (apt-get, dnf, zypper or
// pacman, the first one found), with administrator rights through pkexec when not root.
// Exit code 0 only when the runtime loads afterwards (also when it already did); 1 otherwise;
// 2 for arguments it does not know. "/install" is what makes it install: without it, it only
// answers whether the runtime loads. "/silent" keeps the package manager's output off the
// standard output and error.

#include "platform/elevation.h"
#include "platform/webkit_runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Fixed system folders only: the command runs as root, so a folder the user can write to (from
// $PATH) must not decide what runs.
std::optional<std::string> system_program_path(std::string_view name)
{
    for (std::string_view folder : { "/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/" }) {
        std::string path = std::string(folder) + std::string(name);
        struct stat status;
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            return path;
    }
    return std::nullopt;
}

// The elevated command that installs the runtime's package, under each manager's naming,
// without questions: the program that runs as root, then its arguments. apt-get refreshes stale
// package lists and tries once more within the same run, so that the user is asked only once;
// the script gets the manager's path as $0.
std::optional<std::vector<std::string>> install_command()
{
    if (auto apt = system_program_path("apt-get"))
        return std::vector<std::string> {
            "/bin/sh", "-c",
            "export DEBIAN_FRONTEND=noninteractive; "
            "\"$0\" install -y -q libwebkit2gtk-4.1-0 || "
            "{ \"$0\" update -q && \"$0\" install -y -q libwebkit2gtk-4.1-0; }",
            *apt
        };
    if (auto dnf = system_program_path("dnf"))
        return std::vector<std::string> { *dnf, "install", "-y", "webkit2gtk4.1" };
    if (auto zypper = system_program_path("zypper"))
        return std::vector<std::string> { *zypper, "--non-interactive", "install",
                                          "libwebkit2gtk-4_1-0" };
    if (auto pacman = system_program_path("pacman"))
        return std::vector<std::string> { *pacman, "-S", "--noconfirm", "--needed",
                                          "webkit2gtk-4.1" };
    return std::nullopt;
}

void silence_output()
{
    int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_device < 0)
        return;
    ::dup2(null_device, STDOUT_FILENO);
    ::dup2(null_device, STDERR_FILENO);
    ::close(null_device);
}

void install_runtime()
{
    auto command = install_command();
    if (!command)
        return;
    std::span<std::string const> arguments(command->begin() + 1, command->end());
    // Whatever the manager answers, the check afterwards decides.
    (void)platform::run_as_administrator(command->front(), arguments);
}

} // namespace

int main(int argc, char** argv)
{
    bool install = false;
    bool silent = false;
    for (int index = 1; index < argc; ++index) {
        std::string_view argument = argv[index];
        if (argument == "/install")
            install = true;
        else if (argument == "/silent")
            silent = true;
        else {
            std::fprintf(stderr, "usage: %s [/silent] [/install]\n", argv[0]);
            return 2;
        }
    }
    if (platform::is_webkit_runtime_loadable())
        return 0;
    if (!install)
        return 1;
    if (silent)
        silence_output();
    install_runtime();
    return platform::is_webkit_runtime_loadable() ? 0 : 1;
}
