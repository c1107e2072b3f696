#include "tests/bench/support/process_memory.h"

#include "tests/support/file_bytes.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace bench {

static long pss_kib(pid_t pid)
{
    auto rollup = test::file_bytes("/proc/" + std::to_string(pid) + "/smaps_rollup");
    auto line = rollup.find("\nPss:");
    if (line == std::string::npos)
        return 0;
    return std::strtol(rollup.c_str() + line + 5, nullptr, 10);
}

namespace {

struct ProcessInfo {
    pid_t parent;
    std::string name;
};

} // namespace

static std::map<pid_t, ProcessInfo> all_processes()
{
    std::map<pid_t, ProcessInfo> processes;
    DIR* proc = opendir("/proc");
    while (auto* entry = readdir(proc)) {
        auto pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        if (pid <= 0)
            continue;
        auto text = test::file_bytes("/proc/" + std::to_string(pid) + "/stat");
        auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        auto parent = static_cast<pid_t>(std::strtol(text.c_str() + close + 4, nullptr, 10));
        processes[pid] = { parent, text.substr(open + 1, close - open - 1) };
    }
    closedir(proc);
    return processes;
}

std::vector<ProcessMemory> process_tree_memory(pid_t root)
{
    auto processes = all_processes();
    std::vector<pid_t> tree { root };
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (auto const& [pid, info] : processes)
            if (info.parent == tree[i])
                tree.push_back(pid);
    std::vector<ProcessMemory> memory;
    for (auto pid : tree)
        memory.push_back({ pid, processes[pid].name, pss_kib(pid) });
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
