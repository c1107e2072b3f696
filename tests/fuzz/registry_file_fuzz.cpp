// Feeds arbitrary bytes to the registry file reader. A file it accepts must be written back as
// text that reads as the same keys and values, and writing that again must change nothing.
// Whatever a damaged file still yields must be written as a sound file that reads back the same.
#include "platform/registry_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using platform::RegistryRoot;
    std::string_view text(reinterpret_cast<char const*>(data), size);
    auto reading = platform::read_registry_file(text, RegistryRoot::CurrentUser);
    auto kept = platform::format_registry_file(reading.root, RegistryRoot::CurrentUser);
    auto kept_again = platform::parse_registry_file(kept, RegistryRoot::CurrentUser);
    if (!kept_again || *kept_again != reading.root)
        std::abort();

    auto root = platform::parse_registry_file(text, RegistryRoot::CurrentUser);
    if (root.has_value() == reading.problem.has_value())
        std::abort();
    if (!root)
        return 0;
    auto written = platform::format_registry_file(*root, RegistryRoot::CurrentUser);
    auto again = platform::parse_registry_file(written, RegistryRoot::CurrentUser);
    if (!again || *again != *root)
        std::abort();
    if (platform::format_registry_file(*again, RegistryRoot::CurrentUser) != written)
        std::abort();
    return 0;
}
