#pragma once

#include "framework/access_table.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The grant that a program's own pages get by default: the framework's core default permission
// set (application queries, events, images, menus, paths, resources, tray, webview and window
// queries) with window dragging added. Nothing of the plug-ins beyond the core is in it.

namespace framework {

// The 93 command keys of the grant, in ascending byte order.
std::vector<std::string> core_default_command_keys();

// The table granting each of those keys to local pages in the given windows, one entry per key
// whose window patterns are the labels in the order given; nothing denied, no scopes, no
// permissions of the program's own. Each label is parsed as a window pattern: one that is not a
// valid pattern is a programming error.
AccessTable core_default_access_table(std::span<std::string_view const> window_labels);

} // namespace framework
