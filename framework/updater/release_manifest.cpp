/*
 * Parses a release-manifest JSON text into a ReleaseManifest for one platform.
 * read_release_manifest parses without exceptions and checks the top level. It then reads the
 * version through parse_semver, the optional notes and pub_date, and finally the url and signature
 * of the first platform entry found. The helpers build failure texts from an owner phrase, so each
 * message names where the fault lies. Every step returns at its first failure, so a manifest with
 * several faults reports only the earliest one in this order.
 */
#include "framework/updater/release_manifest.h"

#include "base/concat.h"

#include <nlohmann/json.hpp>

namespace framework::updater {

using Json = nlohmann::json;

static std::string in_quotes(std::string_view text)
{
    return concat({ "\"", text, "\"" });
}

// A member that must be a text.
static Result<std::string> required_text(Json const& object, std::string_view key,
                                         std::string const& owner)
{
    // A member that is present but of another type, such as a number, fails the same way as a
    // missing one.
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return fail(owner + " has no " + in_quotes(key) + " text.");
    return it->get<std::string>();
}

// A member that may be missing or null, and otherwise must be a text.
static Result<std::optional<std::string>> optional_text(Json const& object, std::string_view key,
                                                        std::string const& owner)
{
    auto it = object.find(key);
    // An explicit JSON null counts as absent, so {"notes": null} gives an empty optional rather
    // than a failure.
    if (it == object.end() || it->is_null())
        return std::optional<std::string>();
    if (!it->is_string())
        return fail(owner + "'s " + in_quotes(key) + " is not a text.");
    return std::optional(it->get<std::string>());
}

static Result<Json const*> platform_entry(Json const& platforms, std::span<std::string const> keys,
                                          std::string& taken_key)
{
    // Keys are tried in the caller's order and the first one present wins, even if its entry is
    // malformed; a later key is never tried as a fallback. taken_key is written only on success.
    for (auto const& key : keys) {
        auto it = platforms.find(key);
        if (it != platforms.end()) {
            taken_key = key;
            return &*it;
        }
    }
    // The failure lists every key tried, for example "\"linux-x86_64-run\", \"linux-x86_64\"" for
    // two keys.
    std::string tried;
    for (auto const& key : keys)
        tried += (tried.empty() ? "" : ", ") + in_quotes(key);
    return fail("The release manifest has no platform entry for any of " + tried + ".");
}

Result<ReleaseManifest> read_release_manifest(std::string_view text,
                                              std::span<std::string const> platform_keys)
{
    static std::string const owner = "The release manifest";
    // A null callback and allow_exceptions set to false make a parse failure return a discarded
    // value instead of throwing.
    auto document = Json::parse(text, nullptr, false);
    if (document.is_discarded())
        return fail("The release manifest is not valid JSON.");
    if (!document.is_object())
        return fail("The release manifest is not a JSON object.");

    ReleaseManifest manifest;
    auto version_text = TRY(required_text(document, "version", owner));
    auto version = parse_semver(version_text);
    if (!version)
        return fail("The release manifest's version is not valid: " + version.error());
    manifest.version = std::move(*version);
    manifest.notes = TRY(optional_text(document, "notes", owner));
    manifest.pub_date = TRY(optional_text(document, "pub_date", owner));

    auto platforms = document.find("platforms");
    if (platforms == document.end() || !platforms->is_object())
        return fail("The release manifest has no \"platforms\" object.");
    // The entry is located before its type is checked so that its key can appear in the next error
    // text. platform_entry fills manifest.platform_key as a side effect, and the pointer refers
    // into document, which outlives its use here.
    auto const& entry = *TRY(platform_entry(*platforms, platform_keys, manifest.platform_key));
    auto entry_owner = "The release manifest's platform entry " + in_quotes(manifest.platform_key);
    if (!entry.is_object())
        return fail(entry_owner + " is not a JSON object.");
    manifest.url = TRY(required_text(entry, "url", entry_owner));
    manifest.signature = TRY(required_text(entry, "signature", entry_owner));
    return manifest;
}

} // namespace framework::updater
