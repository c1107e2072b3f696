#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A process found in /proc.
struct RunningProcess {
    int pid = 0;
    // The real user id of its owner.
    unsigned owner_uid = 0;
    // The path of its program file as the kernel reports it, or nothing when the caller may not
    // look at it (another user's process, without the rights to inspect it).
    std::optional<std::string> program_path;
    // The program file was deleted or replaced after the process started.
    bool program_file_gone = false;
};

// Every other process whose program file is the file at path: the file that stands there now,
// or one that stood there when the process started and was deleted or replaced since (a
// running program whose file an install renamed over). A process whose program file the
// caller may not look at is listed too, without a program path, when its process name is the
// path's file name: it may be running that file, and the caller cannot tell. A process in
// another mount namespace (a container, a sandbox) is listed only when it runs this very file:
// the same path there may name another file. Zombies are left out. The path should be absolute.
std::vector<RunningProcess> processes_running_program(std::string const& path);

// Every other process whose program file's name (the last path component) is name, by the same
// rules: a process the caller may not look at counts when its process name (which the kernel
// cuts to 15 bytes) equals the name so cut; one in another mount namespace does not count.
std::vector<RunningProcess> processes_named(std::string_view name);

} // namespace platform
