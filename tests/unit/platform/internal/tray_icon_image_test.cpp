/*
 * Tests tray_pixmaps, which turns an RGBA TrayImage into a list of pixmaps whose pixels are ARGB,
 * and is_well_formed, which checks an image's sizes against its bytes. solid builds one-colour
 * images, so the size test only has to check each pixmap's dimensions, byte count and first pixel.
 */
#include "platform/internal/tray_icon_image.h"

#include <gtest/gtest.h>

using platform::TrayImage;
using namespace platform::internal;

// The colour is appended once per pixel, so rgba ends up holding width*height*4 bytes, and none at
// all when that product is zero.
static TrayImage solid(int width, int height, std::array<std::uint8_t, 4> rgba)
{
    TrayImage image { width, height, {} };
    for (int i = 0; i < width * height; ++i)
        image.rgba.insert(image.rgba.end(), rgba.begin(), rgba.end());
    return image;
}

TEST(TrayIconImage, SendsPixelsAsArgbInNetworkOrder)
{
    TrayImage image { 2, 1, { 0x10, 0x20, 0x30, 0x40, 0xff, 0x00, 0x80, 0xff } };
    auto pixmaps = tray_pixmaps(image);
    ASSERT_EQ(pixmaps.size(), 1u);
    EXPECT_EQ(pixmaps[0].width, 2);
    EXPECT_EQ(pixmaps[0].height, 1);
    EXPECT_EQ(pixmaps[0].argb,
              (std::vector<std::uint8_t> { 0x40, 0x10, 0x20, 0x30, 0xff, 0xff, 0x00, 0x80 }));
}

TEST(TrayIconImage, OffersTheCommonSizesBelowTheImage)
{
    struct Case {
        int width, height;
        std::vector<std::pair<int, int>> sizes;
    };
    // The image's own size comes first, followed by each of 16, 22, 24, 32 and 48 that is narrower
    // than the image, with the height scaled to keep the aspect ratio. So 64x32 gives 22x11, 32x32
    // stops before 32, and 16x16 gets no extra size.
    Case const cases[] = {
        { 16, 16, { { 16, 16 } } },
        { 32, 32, { { 32, 32 }, { 16, 16 }, { 22, 22 }, { 24, 24 } } },
        { 64, 32, { { 64, 32 }, { 16, 8 }, { 22, 11 }, { 24, 12 }, { 32, 16 }, { 48, 24 } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto pixmaps = tray_pixmaps(solid(c.width, c.height, { 1, 2, 3, 255 }));
        std::vector<std::pair<int, int>> sizes;
        for (auto const& pixmap : pixmaps) {
            sizes.emplace_back(pixmap.width, pixmap.height);
            EXPECT_EQ(pixmap.argb.size(),
                      static_cast<std::size_t>(pixmap.width * pixmap.height * 4));
            // With the colour 1, 2, 3, 255 every scaled pixmap must still start with alpha 255 and
            // then red 1.
            EXPECT_EQ(pixmap.argb[0], 255);
            EXPECT_EQ(pixmap.argb[1], 1);
        }
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST(TrayIconImage, TellsMalformedImages)
{
    EXPECT_TRUE(is_well_formed(solid(3, 2, { 0, 0, 0, 0 })));
    // A zero size fails, and so does a byte count one short of 2*2*4. So do negative sizes, even
    // though -1 * -4 * 4 matches the 16 bytes given.
    TrayImage const bad[] = { { 0, 0, {} },
                              { 2, 2, std::vector<std::uint8_t>(15) },
                              { -1, -4, std::vector<std::uint8_t>(16) } };
    for (auto const& image : bad) {
        SCOPED_TRACE(image.rgba.size());
        EXPECT_FALSE(is_well_formed(image));
    }
}
