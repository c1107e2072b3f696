#pragma once

#include "setup/choices.h"

namespace quillmark_setup {

// The choices the setup page proposes: install into "/opt/Quillmark" (or the folder of an
// earlier installation), the hotkey "PrintScreen", screenshots in Documents (else the home
// folder) + "Quillmark/Screenshots", statistics on, no autostart; then what the registry store
// holds replaces them (the main program's hand-over values, autostart as the main program reads
// it from its Run value and login autostart entry, the earlier installation's
// "InstallLocation" without its quotes). Never fails: a value that cannot be read keeps the
// proposal it would have replaced.
Choices setup_defaults();

} // namespace quillmark_setup
