#include "app/services/service_settings.h"

#include <cstdlib>
#include <optional>

namespace quillmark::services {

static std::optional<std::string> variable(char const* name)
{
    char const* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0')
        return std::nullopt;
    return std::string(value);
}

ServiceSettings service_settings(framework::updater::UpdaterConfig built_in_updater,
                                 UsageServer built_in_usage)
{
    ServiceSettings settings { std::move(built_in_updater), std::move(built_in_usage) };
    if (auto endpoint = variable("QUILLMARK_UPDATE_ENDPOINT"))
        settings.updater.endpoints = { *endpoint };
    if (auto pubkey = variable("QUILLMARK_UPDATE_PUBKEY"))
        settings.updater.pubkey = *pubkey;
    if (auto ca_file = variable("QUILLMARK_UPDATE_CA_FILE"))
        settings.updater.ca_file = *ca_file;
    if (auto server = variable("QUILLMARK_USAGE_SERVER"))
        settings.usage.address = *server;
    if (auto ca_file = variable("QUILLMARK_USAGE_CA_FILE"))
        settings.usage.ca_file = *ca_file;
    return settings;
}

} // namespace quillmark::services
