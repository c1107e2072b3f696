/*
 * Finds a newer release on the configured endpoints, downloads its package and checks its
 * signature. Updater::build validates the configuration once and keeps the parsed public key and
 * own version. check tries each endpoint address after filling in placeholders, then fetches the
 * manifest, parses it and compares versions. A Release found this way carries copies of everything
 * needed later, so download_release and verify_release take only the Release and the downloaded
 * bytes. The calls run in the order build, check, download_release, verify_release.
 */
#include "framework/updater/updater.h"

#include "framework/updater/release_manifest.h"

namespace framework::updater {

// Cap on the manifest body of 1 MiB; check_endpoint stops receiving as soon as the body would
// exceed it.
static constexpr std::size_t max_manifest_length = 1024 * 1024;

#if defined(__x86_64__)
static constexpr std::string_view architecture = "x86_64";
#elif defined(__aarch64__)
static constexpr std::string_view architecture = "aarch64";
#else
#error "Unknown architecture for the update platform keys"
#endif

static constexpr std::string_view operating_system = "linux";
// The package is an executable program run with the installer command line.
static constexpr std::string_view installer_kind = "run";

std::vector<std::string> platform_keys()
{
    auto base = std::string(operating_system) + "-" + std::string(architecture);
    // On x86_64 this gives "linux-x86_64-run" and then "linux-x86_64", so the installer-specific
    // entry is preferred over the plain platform entry.
    return { base + "-" + std::string(installer_kind), base };
}

static Headers with_default(Headers headers, std::string const& name, std::string const& value)
{
    // A configured header with the same name, as judged by header_names_equal, wins and the
    // default is not added.
    for (auto const& header : headers)
        if (header_names_equal(header.first, name))
            return headers;
    headers.emplace_back(name, value);
    return headers;
}

static Headers request_headers(Headers const& configured, std::string const& accept,
                               std::string const& own_version)
{
    return with_default(with_default(configured, "Accept", accept), "User-Agent",
                        "updater/" + own_version);
}

static void replace_all(std::string& text, std::string_view from, std::string_view to)
{
    // The search resumes after the inserted text, so a value that contains the placeholder is not
    // replaced again and the loop ends.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Fills the placeholders an endpoint may carry, plain or percent-encoded.
static std::string endpoint_address(std::string address, std::string const& own_version)
{
    struct Placeholder {
        std::string_view name;
        std::string value;
    };
    Placeholder const placeholders[] = {
        { "current_version", own_version },
        { "target", std::string(operating_system) },
        { "arch", std::string(architecture) },
        { "bundle_type", std::string(installer_kind) },
    };
    for (auto const& placeholder : placeholders) {
        replace_all(address, "{{" + std::string(placeholder.name) + "}}", placeholder.value);
        replace_all(address, "%7B%7B" + std::string(placeholder.name) + "%7D%7D",
                    placeholder.value);
    }
    return address;
}

Updater::Updater(UpdaterOptions options, MinisignPublicKey public_key, SemVer own_version)
    : m_options(std::move(options)), m_public_key(public_key), m_own_version(std::move(own_version))
{
}

Result<Updater> Updater::build(UpdaterOptions options)
{
    // Checks run in the order endpoints, key, version, and the first fault is the one reported.
    // Each endpoint is checked as written, before check fills in its placeholders.
    if (options.config.endpoints.empty())
        return fail("Updater does not have any endpoints set.");
    for (auto const& endpoint : options.config.endpoints)
        if (!is_https_url(endpoint))
            return fail("Updater endpoint is not an https address: " + endpoint);
    auto public_key = parse_minisign_public_key(options.config.pubkey);
    if (!public_key)
        return fail("The updater public key is not valid: " + public_key.error());
    auto own_version = TRY(parse_semver(options.own_version));
    return Updater(std::move(options), *public_key, std::move(own_version));
}

Result<std::optional<Release>> Updater::check() const
{
    std::string last_error;
    // Any failure, from the network to a manifest fault, moves on to the next endpoint. A
    // successful answer, including "no newer release", ends the loop. Only the last endpoint's
    // error is reported, and build guarantees at least one endpoint.
    for (auto const& endpoint : m_options.config.endpoints) {
        auto outcome = check_endpoint(endpoint_address(endpoint, m_options.own_version));
        if (outcome)
            return outcome;
        last_error = std::move(outcome).error();
    }
    return fail(last_error);
}

Result<std::optional<Release>> Updater::check_endpoint(std::string const& endpoint) const
{
    std::string body;
    HttpsRequest request {
        .url = endpoint,
        .headers = request_headers(m_options.headers, "application/json", m_options.own_version),
        .post_body = std::nullopt,
        .timeout = m_options.check_timeout,
        .ca_file = m_options.config.ca_file,
        .stall_limit = std::nullopt,
    };
    auto response = TRY(https_request(
        request,
        [&](std::span<std::uint8_t const> chunk, std::optional<std::uint64_t>) -> Result<> {
            // The size check runs before appending, so the body never exceeds the cap. The
            // callback's failure becomes this endpoint's failure.
            if (body.size() + chunk.size() > max_manifest_length)
                return fail("The release manifest is larger than " +
                            std::to_string(max_manifest_length) + " bytes.");
            body.append(reinterpret_cast<char const*>(chunk.data()), chunk.size());
            return {};
        }));
    // Any status outside 200–299 fails this endpoint, whatever body arrived.
    if (response.status < 200 || response.status > 299)
        return fail("Update check request failed with status: " + std::to_string(response.status));

    auto keys = platform_keys();
    auto manifest = TRY(read_release_manifest(body, keys));
    // compare_versions includes build metadata, so 1.0.0+2 counts as newer than 1.0.0+1. An equal
    // or older manifest version gives no release.
    if (compare_versions(manifest.version, m_own_version) <= 0)
        return std::optional<Release>();
    return std::optional(Release {
        .version = semver_text(manifest.version),
        .current_version = m_options.own_version,
        .notes = std::move(manifest.notes),
        .pub_date = std::move(manifest.pub_date),
        .download_url = std::move(manifest.url),
        .signature = std::move(manifest.signature),
        .headers = m_options.headers,
        .public_key = m_public_key,
        .install_mode = m_options.config.install_mode,
        .start_arguments = m_options.start_arguments,
        .ca_file = m_options.config.ca_file,
        .download_stall_limit = m_options.download_stall_limit,
    });
}

Result<std::vector<std::uint8_t>> download_release(Release const& release,
                                                   ChunkCallback const& on_chunk)
{
    std::vector<std::uint8_t> package;
    HttpsRequest request {
        .url = release.download_url,
        .headers =
            request_headers(release.headers, "application/octet-stream", release.current_version),
        .post_body = std::nullopt,
        .timeout = std::nullopt,
        .ca_file = release.ca_file,
        .stall_limit = release.download_stall_limit,
    };
    auto receive = [&](std::span<std::uint8_t const> chunk,
                       std::optional<std::uint64_t> content_length) -> Result<> {
        // An announced content length above the cap refuses the download at its first chunk,
        // before any byte is kept. Without an announced length, the running total still enforces
        // the cap.
        if ((content_length && *content_length > max_package_length) ||
            package.size() + chunk.size() > max_package_length)
            return fail("The update package is larger than " + std::to_string(max_package_length) +
                        " bytes.");
        // on_chunk is called only for accepted chunks, just before they are appended.
        on_chunk(chunk.size(), content_length);
        package.insert(package.end(), chunk.begin(), chunk.end());
        return {};
    };
    auto response = TRY(https_request(request, receive));
    // The status is checked only after the whole body has arrived, within the cap.
    if (response.status < 200 || response.status > 299)
        return fail("Download request failed with status: " + std::to_string(response.status));
    return package;
}

Result<> verify_release(Release const& release, std::span<std::uint8_t const> package)
{
    // The signature text is parsed only here, so a malformed signature in the manifest shows up at
    // verification, not during check.
    auto signature = TRY(parse_minisign_signature(release.signature));
    return verify_minisign(package, signature, release.public_key);
}

} // namespace framework::updater
