#pragma once

#include "base/result.h"

#include <string>
#include <string_view>

namespace platform {

// Checks that the page engine, WebKitGTK 4.1, can be used on this machine: its library
// "libwebkit2gtk-4.1.so.0" opens through the dynamic loader, and its web-process helper program
// "WebKitWebProcess" exists. The helper is looked for in a fixed order: the "webkit2gtk-4.1"
// folder beside the opened library, then "../libexec/webkit2gtk-4.1" from it, then
// "/usr/libexec/webkit2gtk-4.1". The library stays loaded in the process. Fails with
// webkit_load_failure_text() of the loader's reason, or of "WebKitWebProcess is not in {folder},
// {folder} or {folder}".
Result<> check_webkit_runtime();

// Whether check_webkit_runtime() passes.
bool is_webkit_runtime_loadable();

// "The page engine could not be loaded: {reason}"
std::string webkit_load_failure_text(std::string_view reason);

} // namespace platform
