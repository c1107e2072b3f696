/*
 * Chooses the folder that holds the single-instance lock and socket, and formats OS failures for
 * them. instance_folder prefers an absolute $XDG_RUNTIME_DIR and otherwise falls back to
 * private_tmp_folder, which creates "/tmp/<identifier>-<uid>" and accepts it only after checking
 * who owns it and what its mode is.
 */
#include "platform/internal/instance_folder.h"

#include "platform/os_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform::internal {

std::string instance_os_failure_text(std::string_view what, int code)
{
    return "Single-instance " + std::string(what) + " failed: " + os_error_text(code);
}

static Result<std::filesystem::path> private_tmp_folder(std::string_view identifier)
{
    auto folder = "/tmp/" + std::string(identifier) + "-" + std::to_string(getuid());
    // EEXIST is accepted because the folder may be left from an earlier run; the checks below
    // decide whether it can be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(instance_os_failure_text("folder", errno));
    // Another user may have made the folder first to catch our socket: trust only our own.
    struct stat status {};
    // lstat does not follow a symlink, so a link placed at this path fails S_ISDIR instead of
    // being trusted.
    if (lstat(folder.c_str(), &status) != 0)
        return fail(instance_os_failure_text("folder", errno));
    // Any group or other permission bit fails the check; for example, 0755 is refused and 0700
    // passes.
    if (!S_ISDIR(status.st_mode) || status.st_uid != getuid() || (status.st_mode & 077) != 0)
        return fail("Unsafe single-instance folder: " + folder);
    return std::filesystem::path(folder);
}

Result<std::filesystem::path> instance_folder(std::string_view identifier)
{
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty or relative value falls back to the /tmp folder.
    if (runtime != nullptr && runtime[0] == '/')
        return std::filesystem::path(runtime);
    return private_tmp_folder(identifier);
}

} // namespace platform::internal
