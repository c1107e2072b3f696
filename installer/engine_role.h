#pragma once

#include "base/result.h"

#include <string>

namespace installer {

enum class EngineRole {
    Package,
    Uninstaller,
};

// What the engine program file at program_path runs as. The package when something other than
// the uninstaller's mark follows the program (read_payload() then checks that it is a whole
// payload); the uninstaller when its mark follows, or when nothing does and the uninstall entry
// names this very file as its uninstaller, as installs made before the uninstaller carried a
// mark wrote it. Anything else, such as a package cut short at the engine's end, fails with
// damaged_package_text(); a file that cannot be read fails with the system's text.
Result<EngineRole> engine_role(std::string const& program_path);

} // namespace installer
