#include "platform/process_scan.h"

#include "base/release_with.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view deleted_suffix = " (deleted)";
constexpr std::size_t process_name_limit = 15;

// What a first look at a process gives: its program file, read from /proc/<pid>/exe alone, so
// that a scan of every process stays cheap. The rest is read for the processes that match.
struct ProcessLook {
    int pid = 0;
    std::optional<std::string> program_path;
    bool program_file_gone = false;
    // The caller was refused a look at the program file.
    bool refused = false;
    // The process sees another file system tree (a container, a sandbox): its program path
    // names a file of that tree, which may be another file than the one of the same name here.
    bool elsewhere = false;
};

std::optional<int> pid_of(char const* name)
{
    int pid = 0;
    auto end = name + std::char_traits<char>::length(name);
    auto [rest, error] = std::from_chars(name, end, pid);
    if (error != std::errc() || rest != end || pid <= 0)
        return std::nullopt;
    return pid;
}

std::string proc_path(int pid, std::string_view item)
{
    return "/proc/" + std::to_string(pid) + "/" + std::string(item);
}

// The process name from /proc/<pid>/stat, "pid (name) state ...". The name may hold any byte,
// ")" included, so it ends at the last ")".
std::optional<std::string> read_process_name(int pid)
{
    auto stat = read_file(proc_path(pid, "stat"));
    if (!stat)
        return std::nullopt;
    auto open = stat->find('(');
    auto close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    return stat->substr(open + 1, close - open - 1);
}

std::optional<unsigned> read_real_uid(int pid)
{
    auto status = read_file(proc_path(pid, "status"));
    if (!status)
        return std::nullopt;
    auto line = status->find("\nUid:");
    if (line == std::string::npos)
        return std::nullopt;
    auto begin = status->find_first_not_of(" \t", line + 5);
    if (begin == std::string::npos)
        return std::nullopt;
    unsigned uid = 0;
    auto [rest, error] =
        std::from_chars(status->data() + begin, status->data() + status->size(), uid);
    if (error != std::errc())
        return std::nullopt;
    return uid;
}

// Whether the process shares the caller's mount namespace; one whose namespace cannot be read
// counts as sharing it, as before namespaces existed.
bool in_own_mount_namespace(int pid)
{
    static struct stat const own = [] {
        struct stat self {};
        ::stat("/proc/self/ns/mnt", &self);
        return self;
    }();
    struct stat other;
    if (::stat(proc_path(pid, "ns/mnt").c_str(), &other) != 0)
        return true;
    return other.st_dev == own.st_dev && other.st_ino == own.st_ino;
}

// Kernel threads and zombies have no program file to read and are left out.
std::optional<ProcessLook> look_at(int pid)
{
    ProcessLook look;
    look.pid = pid;
    auto link = proc_path(pid, "exe");
    char target[PATH_MAX];
    auto length = ::readlink(link.c_str(), target, sizeof target);
    if (length < 0) {
        look.refused = errno == EACCES || errno == EPERM;
        if (!look.refused)
            return std::nullopt;
        return look;
    }
    std::string path(target, static_cast<std::size_t>(length));
    if (path.ends_with(deleted_suffix)) {
        path.resize(path.size() - deleted_suffix.size());
        look.program_file_gone = true;
    }
    look.program_path = std::move(path);
    look.elsewhere = !in_own_mount_namespace(pid);
    return look;
}

// Every other process that matches, with its owner; matches sees each first look.
std::vector<RunningProcess>
matching_processes(std::function<bool(ProcessLook const&)> const& matches)
{
    std::vector<RunningProcess> found;
    OwnedBy<DIR, ::closedir> proc(::opendir("/proc"));
    if (!proc)
        return found;
    auto own_pid = ::getpid();
    while (auto* item = ::readdir(proc.get())) {
        auto pid = pid_of(item->d_name);
        if (!pid || *pid == own_pid)
            continue;
        auto look = look_at(*pid);
        if (!look || !matches(*look))
            continue;
        // Gone meanwhile when its status cannot be read.
        if (auto uid = read_real_uid(*pid))
            found.push_back({ .pid = *pid,
                              .owner_uid = *uid,
                              .program_path = std::move(look->program_path),
                              .program_file_gone = look->program_file_gone });
    }
    return found;
}

// A process the caller may not look at counts by its process name.
bool refused_and_named(ProcessLook const& look, std::string_view name)
{
    return look.refused && read_process_name(look.pid) == name;
}

std::string_view last_component(std::string_view path)
{
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view cut_to_process_name(std::string_view name)
{
    return name.substr(0, std::min(name.size(), process_name_limit));
}

// The path with its folder resolved as the kernel reports program files: symbolic links
// followed. The file itself need not exist any more.
std::string resolved_path(std::string const& path)
{
    auto folder = parent_folder(path);
    OwnedBy<char, std::free> real(::realpath(folder.c_str(), nullptr));
    if (!real)
        return path;
    return join_path(real.get(), last_component(path));
}

bool same_file(std::string const& link, struct stat const& file)
{
    struct stat running;
    return ::stat(link.c_str(), &running) == 0 && running.st_dev == file.st_dev &&
           running.st_ino == file.st_ino;
}

} // namespace

std::vector<RunningProcess> processes_running_program(std::string const& path)
{
    auto resolved = resolved_path(path);
    auto name = cut_to_process_name(last_component(resolved));
    struct stat file;
    bool file_exists = ::stat(path.c_str(), &file) == 0;
    return matching_processes([&](ProcessLook const& look) {
        if (look.refused)
            return refused_and_named(look, name);
        if (!look.elsewhere && *look.program_path == resolved)
            return true;
        return !look.program_file_gone && file_exists &&
               same_file(proc_path(look.pid, "exe"), file);
    });
}

std::vector<RunningProcess> processes_named(std::string_view name)
{
    return matching_processes([&](ProcessLook const& look) {
        if (look.refused)
            return refused_and_named(look, cut_to_process_name(name));
        return !look.elsewhere && last_component(*look.program_path) == name;
    });
}

} // namespace platform
