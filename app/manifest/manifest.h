#pragma once

#include "framework/app.h"

#include <string_view>

namespace quillmark::manifest {

constexpr std::string_view product_name = "Quillmark";
constexpr std::string_view package_name = "quillmark";
constexpr std::string_view version = "2.1.0";
constexpr std::string_view identifier = "tech.tessaranvik.quillmark";

constexpr std::string_view main_window = "main";
constexpr std::string_view editor_window = "editor";

// The security policy sent with every page: scripts only from the program's own files, images
// also from data: and blob: URLs, the bridge's origin as the only connection.
std::string security_policy();

// The program's fixed configuration: identity, the settings and editor windows, the policy,
// the embedded pages, the permission grant, the updater entry and the icon. Runs on the
// start-up thread; a malformed constant is a programming error.
framework::Context create_main_context();

}
