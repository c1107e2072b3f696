#include "platform/clipboard.h"

#include "tests/integration/platform/main_loop.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class Clipboard : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        // The program's UI thread owns the main context while its loop runs; so does the test.
        ASSERT_TRUE(g_main_context_acquire(nullptr));
    }
    void TearDown() override { g_main_context_release(nullptr); }
};

// Every byte value, zeros included, so that a transfer that stops at a zero or re-encodes text
// shows.
std::vector<std::uint8_t> sample_bytes(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(i * 31 + seed + i / 251);
    return bytes;
}

std::string as_text(std::vector<std::uint8_t> const& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

test::ProgramRun read_clipboard(std::string const& target)
{
    return test::run_while_serving({ "xclip", "-selection", "clipboard", "-t", target, "-o" });
}

} // namespace

TEST_F(Clipboard, ServesThePngAndTheBmpBytesAfterTheCallReturns)
{
    struct Case {
        char const* name;
        std::size_t png_size, bmp_size;
    };
    // The large case, the BMP of a 3840 × 2160 screenshot, is sent in pieces (an incremental
    // transfer).
    constexpr Case cases[] = { { "small", 67, 128 },
                               { "large", 3'000'001, 14 + 124 + 3840 * 2160 * 4 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto png = sample_bytes(c.png_size, 1);
        auto bmp = sample_bytes(c.bmp_size, 2);
        auto set = platform::set_clipboard_image(png, bmp);
        ASSERT_TRUE(set.has_value()) << set.error();

        auto png_read = read_clipboard("image/png");
        ASSERT_TRUE(png_read.succeeded);
        EXPECT_TRUE(png_read.output == as_text(png)) << "image/png differs";
        auto bmp_read = read_clipboard("image/bmp");
        ASSERT_TRUE(bmp_read.succeeded);
        EXPECT_TRUE(bmp_read.output == as_text(bmp)) << "image/bmp differs";
    }
}

TEST_F(Clipboard, OffersBothImageTypesAndLetsAClipboardManagerKeepThem)
{
    auto set = platform::set_clipboard_image(sample_bytes(10, 3), sample_bytes(20, 4));
    ASSERT_TRUE(set.has_value()) << set.error();
    auto targets = read_clipboard("TARGETS");
    ASSERT_TRUE(targets.succeeded);
    for (char const* target : { "image/png", "image/bmp", "SAVE_TARGETS" }) {
        SCOPED_TRACE(target);
        EXPECT_NE(targets.output.find(std::string(target) + "\n"), std::string::npos)
            << targets.output;
    }
    EXPECT_LT(targets.output.find("image/png"), targets.output.find("image/bmp"));
}

TEST_F(Clipboard, ANewImageReplacesTheLastOne)
{
    ASSERT_TRUE(platform::set_clipboard_image(sample_bytes(100, 5), sample_bytes(200, 6)));
    auto png = sample_bytes(300, 7);
    auto bmp = sample_bytes(400, 8);
    ASSERT_TRUE(platform::set_clipboard_image(png, bmp));
    EXPECT_TRUE(read_clipboard("image/png").output == as_text(png));
    EXPECT_TRUE(read_clipboard("image/bmp").output == as_text(bmp));
}

TEST_F(Clipboard, TakesTheClipboardFromAnotherProgram)
{
    // xclip -i stays in the background as the clipboard's owner until another program takes it
    // (its output goes elsewhere, or the run would wait for it).
    auto offered = test::run_while_serving(
        { "sh", "-c", "printf other | xclip -selection clipboard -t text/plain -i >/dev/null" });
    ASSERT_TRUE(offered.succeeded);
    ASSERT_EQ(read_clipboard("text/plain").output, "other");

    auto png = sample_bytes(50, 9);
    ASSERT_TRUE(platform::set_clipboard_image(png, sample_bytes(60, 10)));
    EXPECT_TRUE(read_clipboard("image/png").output == as_text(png));
}
