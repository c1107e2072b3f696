// Feeds arbitrary bytes to the registry file reader. A file it accepts must be written back as
// text that reads as the same keys and values, and writing that again must change nothing.
#include "platform/registry_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<char const*>(data), size);
    auto root = platform::parse_registry_file(text, platform::RegistryRoot::CurrentUser);
    if (!root)
        return 0;
    auto written = platform::format_registry_file(*root, platform::RegistryRoot::CurrentUser);
    auto again = platform::parse_registry_file(written, platform::RegistryRoot::CurrentUser);
    if (!again || *again != *root)
        std::abort();
    if (platform::format_registry_file(*again, platform::RegistryRoot::CurrentUser) != written)
        std::abort();
    return 0;
}
