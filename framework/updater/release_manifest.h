#pragma once

#include "base/result.h"
#include "framework/updater/semver.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace framework::updater {

// What a release manifest says about one platform's package.
struct ReleaseManifest {
    SemVer version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string platform_key; // the key whose entry was taken
    std::string url;
    std::string signature; // base64 text of a minisign signature file
};

// Reads a release manifest: a JSON object with "version" (semantic version text), optional
// "notes" and "pub_date" texts, and "platforms", whose entry under the first of platform_keys
// that is present holds "url" and "signature" texts. Fails with a text that names the fault,
// e.g. "The release manifest is not valid JSON.", "The release manifest has no platform entry
// for any of \"a\", \"b\"." or "The release manifest's platform entry \"a\" has no \"url\" text.".
Result<ReleaseManifest> read_release_manifest(std::string_view text,
                                              std::span<std::string const> platform_keys);

} // namespace framework::updater
