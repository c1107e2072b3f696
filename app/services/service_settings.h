#pragma once

#include "app/services/usage_report.h"
#include "framework/updater/updater_config.h"

namespace quillmark::services {

// The usage server the program reports to unless the environment names another: its address and
// the public root certificates of the system's list.
UsageServer default_usage_server();

// The updater configuration with the environment's overrides applied, each only when set and not
// empty: QUILLMARK_UPDATE_ENDPOINT (one release-manifest address in place of the endpoint list),
// QUILLMARK_UPDATE_PUBKEY (base64 text of a minisign public-key file) and
// QUILLMARK_UPDATE_CA_FILE (certificates trusted for updates instead of the system store).
framework::updater::UpdaterConfig updater_settings(framework::updater::UpdaterConfig built_in);

// The usage server with the environment's overrides applied: QUILLMARK_USAGE_SERVER (scheme and
// host) and QUILLMARK_USAGE_CA_FILE (its root certificates).
UsageServer usage_settings(UsageServer built_in);

} // namespace quillmark::services
