/*
 * Checks sha256_policy_source against known results for two inputs, one of them empty, and its
 * fixed length.
 */
#include "tools/policy_hash.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(Sha256PolicySource, QuotesTheBase64DigestAsAHashSource)
{
    struct Case {
        std::string_view text, source;
    };
    constexpr Case cases[] = {
        { "", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='" },
        { "abc", "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const source = tools::sha256_policy_source(c.text);
        EXPECT_EQ(source, c.source);
        // The length is 53 for every input because the digest always has 32 bytes.
        EXPECT_EQ(source.size(), 53u);
    }
}
