/*
 * Checks compress_page on a repetitive HTML page, by the first byte and size of its stream, and on
 * empty input, by its whole stream.
 */
#include "tools/page_compression.h"

#include <gtest/gtest.h>

#include <string>

TEST(CompressPage, WritesAStreamWithATwentyTwoBitWindow)
{
    std::string page = "<!DOCTYPE html>\n";
    // Two hundred nearly identical rows give the encoder plenty of repetition, so the stream
    // should come out well under a quarter of the page.
    for (int i = 0; i < 200; ++i)
        page += "<p class=\"row\">Row " + std::to_string(i) + "</p>\n";
    auto const stream = tools::compress_page(page);
    ASSERT_TRUE(stream.has_value()) << stream.error();
    ASSERT_FALSE(stream->empty());
    // The first bits: 1, then 101 for a window of 2^22 bytes.
    EXPECT_EQ(stream->front(), 0x1b);
    EXPECT_LT(stream->size(), page.size() / 4);
}

TEST(CompressPage, WritesAnEmptyStreamForAnEmptyFile)
{
    auto const stream = tools::compress_page({});
    ASSERT_TRUE(stream.has_value()) << stream.error();
    EXPECT_EQ(*stream, std::vector<std::uint8_t> { 0x06 });
}
