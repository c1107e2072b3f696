#pragma once

namespace platform {

// Whether the page engine, WebKitGTK 4.1, can be used on this machine: its library
// "libwebkit2gtk-4.1.so.0" opens through the dynamic loader, and its web-process helper program
// "WebKitWebProcess" exists. The helper is looked for in a fixed order: the "webkit2gtk-4.1"
// folder beside the opened library, then "../libexec/webkit2gtk-4.1" from it, then
// "/usr/libexec/webkit2gtk-4.1". A look that fails (a library that does not load, a missing
// folder) only moves on to the next; nothing is reported. The library stays loaded in the
// process.
bool is_webkit_runtime_loadable();

} // namespace platform
