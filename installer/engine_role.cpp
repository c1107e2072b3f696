#include "installer/engine_role.h"

#include "base/verify.h"
#include "installer/machine_registry.h"
#include "installer/payload.h"
#include "platform/autostart.h"

#include <sys/stat.h>

namespace installer {

// Whether path is the file the uninstall entry's command starts, by any name it goes by.
static bool is_registered_uninstaller(std::string const& path)
{
    auto words = platform::split_command_line(registered_uninstall_command());
    if (words.empty())
        return false;
    struct stat registered;
    struct stat own;
    return ::stat(words.front().c_str(), &registered) == 0 && ::stat(path.c_str(), &own) == 0 &&
           registered.st_dev == own.st_dev && registered.st_ino == own.st_ino;
}

Result<EngineRole> engine_role(std::string const& program_path)
{
    switch (TRY(program_kind(program_path))) {
    case ProgramKind::Package:
        return EngineRole::Package;
    case ProgramKind::Uninstaller:
        return EngineRole::Uninstaller;
    case ProgramKind::BareEngine:
        // An unmarked engine elsewhere is what a download cut short at the engine's end leaves.
        if (is_registered_uninstaller(program_path))
            return EngineRole::Uninstaller;
        return fail(damaged_package_text());
    }
    VERIFY_NOT_REACHED();
}

} // namespace installer
