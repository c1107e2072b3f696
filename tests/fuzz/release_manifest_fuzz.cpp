/*
 * Feeds arbitrary bytes to the release manifest reader with two fixed keys, and writes back as
 * text the version of any manifest it accepts.
 */
#include "framework/updater/release_manifest.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static std::vector<std::string> const keys { "linux-x86_64-run", "linux-x86_64" };
    auto manifest = framework::updater::read_release_manifest(
        { reinterpret_cast<char const*>(data), size }, keys);
    if (manifest)
        (void)framework::updater::semver_text(manifest->version);
    return 0;
}
