#include "framework/updater/minisign.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The input is tried as a signature text and as a public-key text; a signature that parses is
// verified against a key that parses from the same input.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<char const*>(data), size);
    auto signature = framework::updater::parse_minisign_signature(text);
    auto key = framework::updater::parse_minisign_public_key(text);
    if (signature) {
        framework::updater::MinisignPublicKey some_key;
        if (key)
            some_key = *key;
        (void)framework::updater::verify_minisign({ data, size }, *signature, some_key);
    }
    return 0;
}
