#pragma once

#include "app/services/usage_report.h"
#include "framework/updater/updater_config.h"

namespace quillmark::services {

// Where the update and usage services connect, and whom they trust.
struct ServiceSettings {
    framework::updater::UpdaterConfig updater;
    UsageServer usage;
};

// The built-in values with the environment's overrides applied, each only when set and not
// empty: QUILLMARK_UPDATE_ENDPOINT (one release-manifest address in place of the endpoint list),
// QUILLMARK_UPDATE_PUBKEY (base64 text of a minisign public-key file), QUILLMARK_UPDATE_CA_FILE
// (certificates trusted for updates instead of the system store), QUILLMARK_USAGE_SERVER
// (scheme and host of the usage server) and QUILLMARK_USAGE_CA_FILE (its root certificates).
ServiceSettings service_settings(framework::updater::UpdaterConfig built_in_updater,
                                 UsageServer built_in_usage);

} // namespace quillmark::services
