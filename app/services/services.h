#pragma once

#include "base/guarded.h"
#include "framework/updater/updater.h"

#include <mutex>
#include <optional>
#include <string>

namespace quillmark::services {

// The installation identifier once a report of this run has settled it. Its lock is held across
// the whole read and write of the identifier file, so reports that start together settle one.
struct CachedInstallationId {
    std::mutex mutex;
    std::optional<std::string> value;
};

// What the update and usage services share between threads, one per process under the state
// manager. No code holds two of its locks at once, nor one of them with the State's.
struct Services {
    // The release the last successful check found; none when that check found none.
    Guarded<std::optional<framework::updater::Release>> found_update;
    // The version the background thread announced last.
    Guarded<std::string> announced_version;
    CachedInstallationId cached_installation_id;
    // Set while an install runs; a capture does not start meanwhile.
    ExchangeFlag update_installing;
    // Set while an update check runs.
    ExchangeFlag update_checking;
};

} // namespace quillmark::services
