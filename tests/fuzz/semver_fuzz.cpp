#include "framework/updater/semver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Parses two versions from the input split at its first NUL; a parsed version must write back
// its own text, and the orderings must be antisymmetric.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<char const*>(data), size);
    auto split = text.find('\0');
    auto first = framework::updater::parse_semver(text.substr(0, split));
    if (first && framework::updater::semver_text(*first) != text.substr(0, split))
        std::abort();
    if (split == std::string_view::npos || !first)
        return 0;
    auto second = framework::updater::parse_semver(text.substr(split + 1));
    if (!second)
        return 0;
    using framework::updater::compare_versions;
    if ((compare_versions(*first, *second) < 0) != (compare_versions(*second, *first) > 0))
        std::abort();
    return 0;
}
