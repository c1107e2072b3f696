/*
 * write_bulk_strings packs strings into a sealed memory file, and read_bulk_strings reads them
 * back in order given each one's length. The lengths are the only framing, so they alone split the
 * bytes and must fit inside the file.
 */
#include "framework/internal/bulk_strings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace framework::internal;

TEST(BulkStrings, ComeBackInOrderFromTheirSealedFile)
{
    // Three million bytes, an empty string and a multi-byte UTF-8 string; lengths count bytes, not
    // characters.
    std::string const first(3'000'000, 'x');
    std::string const second = "ёжик";
    std::string_view const strings[] = { first, "", second };
    auto file = write_bulk_strings(strings);
    ASSERT_TRUE(file.has_value()) << file.error();
    // Sealed: the reader may rely on the bytes it maps staying as they are.
    EXPECT_EQ(write(file->get(), "more", 4), -1);
    // F_GET_SEALS returns the seal bits; the write and shrink seals keep the mapped content and
    // size fixed.
    int const seals = fcntl(file->get(), F_GET_SEALS);
    EXPECT_TRUE(seals & F_SEAL_WRITE);
    EXPECT_TRUE(seals & F_SEAL_SHRINK);

    std::uint64_t const lengths[] = { first.size(), 0, second.size() };
    auto read = read_bulk_strings(file->get(), lengths);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, (std::vector<std::string> { first, "", second }));
}

TEST(BulkStrings, LengthsBeyondTheFileAreRefused)
{
    std::string_view const strings[] = { "abc" };
    auto file = write_bulk_strings(strings);
    ASSERT_TRUE(file.has_value()) << file.error();
    // Cases: too long alone (4 > 3), too long in sum (2 + 2 > 3), and a sum that wraps (1 +
    // UINT64_MAX becomes 0). The wrapping sum must not pass as fitting.
    for (auto lengths : { std::vector<std::uint64_t> { 4 }, std::vector<std::uint64_t> { 2, 2 },
                          std::vector<std::uint64_t> { 1, UINT64_MAX } }) {
        auto read = read_bulk_strings(file->get(), lengths);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), "The memory file of a page message is shorter than its strings");
    }
}
