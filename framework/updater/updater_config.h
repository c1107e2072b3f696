#pragma once

#include "base/result.h"
#include "framework/json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace framework::updater {

// How the downloaded package is run: without its user interface, with a progress-only one, or
// with its full one.
enum class InstallMode { Quiet, Passive, BasicUi };

struct UpdaterConfig {
    std::vector<std::string> endpoints; // release-manifest addresses, tried in order
    std::string pubkey;                 // base64 text of a minisign public-key file
    InstallMode install_mode = InstallMode::Quiet;
    // Certificates trusted instead of the system trust store, for a private update server.
    std::optional<std::filesystem::path> ca_file;
};

// Reads the updater's plug-in configuration: {"endpoints": [texts], "pubkey": text,
// "windows": {"installMode": "quiet" | "passive" | "basicUi"}} ("windows" and its key may be
// left out: quiet). Fails with "Invalid updater configuration: <what is wrong>".
Result<UpdaterConfig> read_updater_config(Json const& entry);

} // namespace framework::updater
