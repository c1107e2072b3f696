/*
 * Reads /proc to measure a process and everything it started. all_processes takes one snapshot of
 * every live process with its parent, name and CPU time. process_tree_memory walks that snapshot
 * outward from the root through parent links and adds each member's PSS, which is read from
 * smaps_rollup after the snapshot. print_process_tree_pss prints and sums those figures.
 */
#include "tests/bench/support/process_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace bench {

// A file of /proc, or an empty text once its process has gone (a stream read throws then).
static std::string proc_text(std::string const& path)
{
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t count = 0;
    // Reads until end of file or an error; whatever arrived before an error is kept.
    while ((count = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(count));
    close(fd);
    return text;
}

static long pss_kib(pid_t pid)
{
    auto rollup = proc_text("/proc/" + std::to_string(pid) + "/smaps_rollup");
    // The leading newline anchors the match to the start of a line, so SwapPss: is not taken; the
    // 5 skips those five characters, and strtol stops before kB.
    auto line = rollup.find("\nPss:");
    if (line == std::string::npos)
        return 0;
    return std::strtol(rollup.c_str() + line + 5, nullptr, 10);
}

namespace {

struct ProcessInfo {
    pid_t parent;
    std::string name;
    double cpu_ms;
};

} // namespace

static std::map<pid_t, ProcessInfo> all_processes()
{
    std::map<pid_t, ProcessInfo> processes;
    DIR* proc = opendir("/proc");
    while (auto* entry = readdir(proc)) {
        // Entries that are not numbers, such as self, parse to 0 and are skipped.
        auto pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        if (pid <= 0)
            continue;
        auto text = proc_text("/proc/" + std::to_string(pid) + "/stat");
        // The name may itself hold parentheses, so it runs from the first ( to the last ).
        auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        // After the name: state, parent, fields 5 to 13, then utime, stime, cutime, cstime.
        std::istringstream fields(text.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        if (state == 'Z')
            continue; // ended, not yet waited for
        long value = 0;
        // Skips fields 5 to 13; the next four are summed in clock ticks.
        for (int i = 0; i < 9; ++i)
            fields >> value;
        double ticks = 0;
        for (int i = 0; i < 4; ++i) {
            fields >> value;
            ticks += double(value);
        }
        // Ticks become milliseconds: 250 ticks at 100 per second give 2500 ms.
        processes[pid] = { parent, text.substr(open + 1, close - open - 1),
                           ticks * 1000.0 / double(sysconf(_SC_CLK_TCK)) };
    }
    closedir(proc);
    return processes;
}

std::vector<ProcessMemory> process_tree_memory(pid_t root)
{
    auto processes = all_processes();
    if (!processes.contains(root))
        return {};
    std::vector<pid_t> tree { root };
    // Breadth-first: tree grows while it is scanned, so children of children are found in later
    // rounds.
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (auto const& [pid, info] : processes)
            if (info.parent == tree[i])
                tree.push_back(pid);
    std::vector<ProcessMemory> memory;
    for (auto pid : tree)
        memory.push_back({ pid, processes[pid].name, pss_kib(pid), processes[pid].cpu_ms });
    return memory;
}

long print_process_tree_pss(pid_t root)
{
    auto tree = process_tree_memory(root);
    long total = 0;
    for (auto const& process : tree) {
        total += process.pss_kib;
        std::printf("  PSS %-22s %8.1f MiB\n", process.name.c_str(), process.pss_kib / 1024.0);
    }
    std::printf("  PSS of the process tree  %8.1f MiB (%zu processes)\n", total / 1024.0, tree.size());
    return total;
}

} // namespace bench
