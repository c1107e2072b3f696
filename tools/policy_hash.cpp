/*
 * Turns bytes into a policy hash source using libsodium's SHA-256 and standard base64.
 */
#include "tools/policy_hash.h"

#include "base/verify.h"

#include <sodium.h>

#include <array>

namespace tools {

std::string sha256_policy_source(std::string_view bytes)
{
    // The function-local static runs sodium_init once, on the first call.
    static bool const sodium_ready = sodium_init() >= 0;
    VERIFY(sodium_ready);

    std::array<unsigned char, crypto_hash_sha256_BYTES> digest;
    crypto_hash_sha256(digest.data(), reinterpret_cast<unsigned char const*>(bytes.data()),
                       bytes.size());
    std::array<char,
               sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)>
        text;
    sodium_bin2base64(text.data(), text.size(), digest.data(), digest.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length includes a terminating NUL, which ends the string here; 32 digest bytes
    // give 44 characters, plus 9 of wrapping, 53 in all.
    return "'sha256-" + std::string(text.data()) + "'";
}

} // namespace tools
