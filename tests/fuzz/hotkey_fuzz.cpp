// Feeds arbitrary texts to the hotkey parser. An accepted hotkey must name a real key code.
#include "framework/hotkey.h"

#include <cstdint>
#include <cstdlib>
#include <linux/input-event-codes.h>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    auto parsed = framework::parse_hotkey(std::string_view(reinterpret_cast<char const*>(data), size));
    if (parsed && (parsed->evdev_code == 0 || parsed->evdev_code > KEY_MAX))
        std::abort();
    return 0;
}
