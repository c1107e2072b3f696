/*
 * Builds the service settings from built-in values with environment overrides laid on top, each
 * override replacing only its own field.
 */
#include "app/services/service_settings.h"

#include <cstdlib>
#include <optional>

namespace quillmark::services {

static std::optional<std::string> variable(char const* name)
{
    char const* value = std::getenv(name);
    // An empty variable counts as unset, so QUILLMARK_USAGE_SERVER set to nothing keeps the
    // built-in address rather than clearing it.
    if (value == nullptr || value[0] == '\0')
        return std::nullopt;
    return std::string(value);
}

UsageServer default_usage_server()
{
    return { "https://usage.tessaranvik.tech", "/etc/ssl/certs/ca-certificates.crt" };
}

framework::updater::UpdaterConfig updater_settings(framework::updater::UpdaterConfig built_in)
{
    // The single override address replaces the whole endpoint list, not only its first entry.
    if (auto endpoint = variable("QUILLMARK_UPDATE_ENDPOINT"))
        built_in.endpoints = { *endpoint };
    if (auto pubkey = variable("QUILLMARK_UPDATE_PUBKEY"))
        built_in.pubkey = *pubkey;
    if (auto ca_file = variable("QUILLMARK_UPDATE_CA_FILE"))
        built_in.ca_file = *ca_file;
    return built_in;
}

UsageServer usage_settings(UsageServer built_in)
{
    if (auto server = variable("QUILLMARK_USAGE_SERVER"))
        built_in.address = *server;
    if (auto ca_file = variable("QUILLMARK_USAGE_CA_FILE"))
        built_in.ca_file = *ca_file;
    return built_in;
}

} // namespace quillmark::services
