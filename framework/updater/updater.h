#pragma once

#include "base/result.h"
#include "framework/updater/https_client.h"
#include "framework/updater/minisign.h"
#include "framework/updater/semver.h"
#include "framework/updater/updater_config.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace framework::updater {

struct UpdaterOptions {
    UpdaterConfig config;
    Headers headers; // sent with the check and the download
    std::vector<std::string>
        start_arguments;     // the program's, without its path; passed on to the package
    std::string own_version; // semantic version of the running program
    std::chrono::milliseconds check_timeout { 20'000 };
    // A download that receives nothing for this long is given up.
    std::chrono::seconds download_stall_limit { 30 };
};

// A release newer than the running program: everything that its download, verification and
// install need, copied out of the updater so that it stands alone.
struct Release {
    std::string version;         // canonical semantic-version text
    std::string current_version; // the running program's
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string download_url;
    std::string signature; // base64 text of a minisign signature file
    Headers headers;
    MinisignPublicKey public_key;
    InstallMode install_mode = InstallMode::Quiet;
    std::vector<std::string> start_arguments;
    std::optional<std::filesystem::path> ca_file;
    std::chrono::seconds download_stall_limit { 30 };
};

// The largest package a download accepts.
constexpr std::uint64_t max_package_length = 512 * 1024 * 1024;

// The platform entries this updater can install, in the order they are looked for.
std::vector<std::string> platform_keys();

class Updater {
  public:
    // Fails with "Updater does not have any endpoints set.", "Updater endpoint is not an https
    // address: <url>", "The updater public key is not valid: <reason>" or the version's parse
    // text.
    static Result<Updater> build(UpdaterOptions options);

    // Fetches the release manifest from each endpoint in turn until one answers with a valid one
    // (HTTPS GET, Accept "application/json", the check timeout, at most 1 MiB), and returns its
    // release when its version ranks above the own version (build metadata as the last
    // tie-break), else none. Fails with the last endpoint's text: "Request to <url> failed:
    // <reason>", "Update check request failed with status: <status>", "The release manifest is
    // larger than 1048576 bytes." or the manifest's fault.
    Result<std::optional<Release>> check() const;

  private:
    explicit Updater(UpdaterOptions options, MinisignPublicKey public_key, SemVer own_version);
    Result<std::optional<Release>> check_endpoint(std::string const& endpoint) const;

    UpdaterOptions m_options;
    MinisignPublicKey m_public_key;
    SemVer m_own_version;
};

// Called for each received chunk of a download with its length and the announced content length.
using ChunkCallback =
    std::function<void(std::size_t chunk_length, std::optional<std::uint64_t> content_length)>;

// Downloads the release's package whole into memory (HTTPS GET, Accept "application/octet-stream"
// unless the release's headers hold an Accept, no time limit as long as data keeps arriving, at
// most max_package_length bytes). Fails with "Download request failed with status: <status>",
// "Request to <url> failed: <reason>" ("no data arrived for <N> s" when nothing arrived for the
// release's stall limit) or "The update package is larger than 536870912 bytes." (refused as soon
// as the announced length or the bytes received exceed the limit).
Result<std::vector<std::uint8_t>> download_release(Release const& release,
                                                   ChunkCallback const& on_chunk);

// Checks the package against the release's minisign signature and public key. Fails with the
// signature's parse or verification text.
Result<> verify_release(Release const& release, std::span<std::uint8_t const> package);

} // namespace framework::updater
