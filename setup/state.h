#pragma once

#include "base/guarded.h"

#include <optional>
#include <string>

namespace quillmark_setup {

// The setup program's shared record, one per process, under the framework's state manager for
// the whole run.
struct State {
    // The installed main program, set by a fully successful install.
    Guarded<std::optional<std::string>> installed_exe;
    // Set while an install runs; a second install, "setup_close" and closing the window are
    // refused meanwhile.
    ExchangeFlag installing;
};

} // namespace quillmark_setup
