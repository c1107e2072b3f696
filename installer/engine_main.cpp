#include "installer/engine_main.h"

#include "installer/command_line.h"

#include <cstdio>
#include <span>

namespace installer {

int engine_main(int argc, char** argv)
{
    auto arguments = std::span<char const* const>(argv, static_cast<std::size_t>(argc)).subspan(1);
    auto command_line = scan_command_line(joined_command_line(arguments));
    (void)command_line;
    // FIXME: the install and uninstall sequences land next; until then the engine only reads
    // its command line.
    std::fputs("The installer engine is not complete yet.\n", stderr);
    return static_cast<int>(ExitCode::Aborted);
}

} // namespace installer
