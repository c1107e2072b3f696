#pragma once

#include "framework/app.h"
#include "framework/invocation.h"
#include "framework/window.h"

namespace quillmark_setup {

// The setup page's command handler: "setup_defaults", "setup_launch" and "setup_close" are
// answered on the UI thread at once; "setup_install" and "setup_browse" run as tasks and answer
// later. Any other name, also one that differs only in letter case, is not handled (false).
bool setup_invoke_handler(framework::Invocation& invocation);

// The window-event handler: while an install runs, a close request is refused and the window
// stays; otherwise closing the window ends the program with exit code 0.
void guard_close_while_installing(framework::App& app, framework::Window& window,
                                  framework::WindowEvent const& event);

} // namespace quillmark_setup
