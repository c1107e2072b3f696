#pragma once

#include "framework/app.h"
#include "framework/page_table.h"

#include <string>
#include <string_view>

namespace quillmark_setup::manifest {

constexpr std::string_view product_name = "Quillmark Setup";
constexpr std::string_view package_name = "quillmark-setup";
constexpr std::string_view version = "2.1.0";
constexpr std::string_view identifier = "tech.tessaranvik.quillmark.setup";

constexpr std::string_view main_window = "main";

// The security policy sent with the setup page: scripts and styles only from the program's own
// files, images also from data: URLs (no blob:), the bridge's origin as the only connection.
std::string security_policy();

// The setup program's fixed configuration: identity, its one window "main" showing "setup.html"
// (460 × 400, visible from the start, transparent and undecorated, not resizable), the policy,
// the given embedded pages, the same page grant as the main program's, no plug-in
// configuration, and the product icon. Runs on the start-up thread; a malformed constant is a
// programming error.
framework::Context create_setup_context(framework::EmbeddedPageTable const& pages);

} // namespace quillmark_setup::manifest
