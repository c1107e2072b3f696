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

struct ProcessEntry {
    RunningProcess process;
    std::string process_name;
    // The caller was refused a look at the program file.
    bool refused = false;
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

// The process name and state from /proc/<pid>/stat, "pid (name) state ...". The name may hold
// any byte, ")" included, so it ends at the last ")".
bool read_name_and_state(int pid, std::string& name, char& state)
{
    auto stat = read_file(proc_path(pid, "stat"));
    if (!stat)
        return false;
    auto open = stat->find('(');
    auto close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        close + 2 >= stat->size())
        return false;
    name = stat->substr(open + 1, close - open - 1);
    state = (*stat)[close + 2];
    return true;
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

std::optional<ProcessEntry> read_entry(int pid)
{
    ProcessEntry entry;
    entry.process.pid = pid;
    char state = 0;
    if (!read_name_and_state(pid, entry.process_name, state) || state == 'Z' || state == 'X')
        return std::nullopt;
    auto uid = read_real_uid(pid);
    if (!uid)
        return std::nullopt;
    entry.process.owner_uid = *uid;

    auto link = proc_path(pid, "exe");
    char target[PATH_MAX];
    auto length = ::readlink(link.c_str(), target, sizeof target);
    if (length < 0) {
        // Kernel threads have no program file; a refused look is the case callers care about.
        entry.refused = errno == EACCES || errno == EPERM;
        if (!entry.refused)
            return std::nullopt;
        return entry;
    }
    std::string path(target, static_cast<std::size_t>(length));
    if (path.ends_with(deleted_suffix)) {
        path.resize(path.size() - deleted_suffix.size());
        entry.process.program_file_gone = true;
    }
    entry.process.program_path = std::move(path);
    return entry;
}

void for_each_other_process(std::function<void(ProcessEntry&&)> const& visit)
{
    OwnedBy<DIR, ::closedir> proc(::opendir("/proc"));
    if (!proc)
        return;
    auto own_pid = ::getpid();
    while (auto* item = ::readdir(proc.get())) {
        auto pid = pid_of(item->d_name);
        if (!pid || *pid == own_pid)
            continue;
        if (auto entry = read_entry(*pid))
            visit(std::move(*entry));
    }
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

    std::vector<RunningProcess> found;
    for_each_other_process([&](ProcessEntry&& entry) {
        bool matches = false;
        if (entry.refused)
            matches = entry.process_name == name;
        else if (entry.process.program_file_gone)
            matches = *entry.process.program_path == resolved;
        else
            matches = *entry.process.program_path == resolved ||
                      (file_exists && same_file(proc_path(entry.process.pid, "exe"), file));
        if (matches)
            found.push_back(std::move(entry.process));
    });
    return found;
}

std::vector<RunningProcess> processes_named(std::string_view name)
{
    std::vector<RunningProcess> found;
    for_each_other_process([&](ProcessEntry&& entry) {
        bool matches = entry.refused ? entry.process_name == cut_to_process_name(name)
                                     : last_component(*entry.process.program_path) == name;
        if (matches)
            found.push_back(std::move(entry.process));
    });
    return found;
}

} // namespace platform
