#pragma once

#include "framework/internal/plugin_command.h"
#include "framework/invocation.h"

namespace framework::internal {

class WindowGtk;

// The framework's own command groups, called by the page API and the drag script:
// "event" (listen, unlisten) and "window" (start_dragging, internal_toggle_maximize). Answers
// the call and returns true when it has the command. UI thread only.
bool handle_core_command(PluginCommand const& command, WindowGtk& window, Invocation& invocation);

} // namespace framework::internal
