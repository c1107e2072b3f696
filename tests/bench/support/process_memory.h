#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

// A process and what it costs now.
struct ProcessMemory {
    pid_t pid = 0;
    std::string name;
    long pss_kib = 0; // proportional set size from smaps_rollup; 0 when it cannot be read
    // CPU time (user and system) so far, with that of its children it has waited for.
    double cpu_ms = 0;
};

// The process and all its descendants (found through /proc) that have not ended, the process
// first; none when the process has ended.
std::vector<ProcessMemory> process_tree_memory(pid_t root);

// Prints each process's PSS and the sum over the tree; answers the sum in KiB.
long print_process_tree_pss(pid_t root);

} // namespace bench
