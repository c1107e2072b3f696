/*
 * Reads the updater's JSON configuration entry into an UpdaterConfig. read_entry checks the
 * members in turn and returns a short reason for the first fault. read_updater_config then
 * prefixes that reason with "Invalid updater configuration: ". ca_file is never set here and stays
 * empty.
 */
#include "framework/updater/updater_config.h"

namespace framework::updater {

static Result<UpdaterConfig> read_entry(Json const& entry)
{
    if (!entry.is_object())
        return fail("it is not a JSON object");
    UpdaterConfig config;
    // A missing "endpoints" leaves the list empty. That passes here; Updater::build is what
    // rejects it.
    if (auto endpoints = entry.find("endpoints"); endpoints != entry.end()) {
        if (!endpoints->is_array())
            return fail("\"endpoints\" is not a list");
        for (auto const& endpoint : *endpoints) {
            if (!endpoint.is_string())
                return fail("an endpoint is not a text");
            config.endpoints.push_back(endpoint.get<std::string>());
        }
    }
    auto pubkey = entry.find("pubkey");
    if (pubkey == entry.end() || !pubkey->is_string())
        return fail("\"pubkey\" is not a text");
    config.pubkey = pubkey->get<std::string>();

    auto windows = entry.find("windows");
    // A missing "windows" object, or a missing "installMode" key inside it, keeps the default
    // mode, Quiet.
    if (windows == entry.end())
        return config;
    if (!windows->is_object())
        return fail("\"windows\" is not a JSON object");
    auto mode = windows->find("installMode");
    if (mode == windows->end())
        return config;
    // Comparing a JSON value with a string literal is false for values that are not strings, so a
    // number or null installMode reaches the failure.
    if (*mode == "quiet")
        config.install_mode = InstallMode::Quiet;
    else if (*mode == "passive")
        config.install_mode = InstallMode::Passive;
    else if (*mode == "basicUi")
        config.install_mode = InstallMode::BasicUi;
    else
        return fail("\"installMode\" is not \"quiet\", \"passive\" or \"basicUi\"");
    return config;
}

Result<UpdaterConfig> read_updater_config(Json const& entry)
{
    auto config = read_entry(entry);
    if (!config)
        return fail("Invalid updater configuration: " + config.error());
    return config;
}

} // namespace framework::updater
