// The capture editor in the real engine: each test runs one scenario of scripts/editor_cases.js,
// in a 640 x 480 window showing 960 x 720 captures.

#include "tests/page/page_host.h"

#include "app/screen_capture.h"
#include "codec/base64.h"
#include "codec/png_encode.h"
#include "framework/invocation.h"

#include "embedded/page_test_pages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Answers "test_banded_png" ({width, height, photo}) with {text}: the base64 of a capture of that
// size as the backend writes captures. Each pixel tells where it is as the scenarios' pattern
// does, or, photo-like, shades drift and jump so that rows take every filter type.
bool banded_captures(framework::Invocation& invocation)
{
    if (invocation.command() != "test_banded_png")
        return false;
    auto width = invocation.payload().value("width", 1u);
    auto height = invocation.payload().value("height", 1u);
    auto photo = invocation.payload().value("photo", false);
    std::vector<std::uint8_t> samples(std::size_t(width) * height * 4);
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            auto* pixel = samples.data() + (std::size_t(y) * width + x) * 4;
            noise = noise * 1103515245 + 12345;
            auto jitter = std::uint8_t((noise >> 16) % (1 + (x / 64 + y / 16) % 24));
            pixel[0] = std::uint8_t(photo ? x / 3 + y / 2 + jitter : x);
            pixel[1] = std::uint8_t(photo ? (x * y) / 97 + jitter : y);
            pixel[2] = std::uint8_t(photo ? ((x / 29) % 2 ? 200 - y / 3 : jitter * 9)
                                          : (x >> 8) * 16 + (y >> 8));
            pixel[3] = 255;
        }
    }
    std::vector<std::uint8_t> png;
    codec::PngEncoder encoder(4, quillmark::capture_compression);
    auto encoded = encoder.encode(
        { width, height, codec::ColorType::Rgba, codec::BitDepth::Eight, samples }, png);
    if (!encoded) {
        invocation.reject(encoded.error());
        return true;
    }
    invocation.resolve({ { "text", codec::base64_encode(png) } });
    return true;
}

void expect_scenario_passes(std::string scenario, double text_scale = 1)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(page_test::run_page({ .pages = &page_test::pages,
                                      .window_label = "editor",
                                      .width = 640,
                                      .height = 480,
                                      .scenario = std::move(scenario),
                                      .backend = banded_captures,
                                      .text_scale = text_scale }),
                testing::ExitedWithCode(0), "");
}

} // namespace

TEST(EditorPage, SelectsFromAnyCornerDropsSelectionsUnderThreePixelsAndStopsAtTheEdges)
{
    expect_scenario_passes("selection");
}

TEST(EditorPage, PlacesTheToolBarAndTheLabelInsideTheWindowAndFollowsAResize)
{
    expect_scenario_passes("placement");
}

TEST(EditorPage, DrawsMarksInTheirColourAndUndoesTheLastOneFirst)
{
    expect_scenario_passes("marks");
}

TEST(EditorPage, RepaintsEveryStepOfAMarkDragWithoutTraces)
{
    expect_scenario_passes("markDrags");
}

TEST(EditorPage, ExportsTheWholePixelsCoveringTheSelectionWithItsMarks)
{
    expect_scenario_passes("exportGeometry");
}

TEST(EditorPage, StaysOpenAfterACancelledOrRefusedSaveAndClosesAfterASuccess)
{
    expect_scenario_passes("saving");
}

TEST(EditorPage, ShowsAndExportsCapturesOnAnEngineWithoutItsOwnBase64Functions)
{
    expect_scenario_passes("withoutEngineBase64");
}

TEST(EditorPage, DecodesCapturesInNativeCodeToTheEnginesPixels)
{
    expect_scenario_passes("bandedCaptures");
}

TEST(EditorPage, VeilsEveryChannelAsTheBackendsFirstFrameDoes)
{
    expect_scenario_passes("veilBlend");
}

TEST(EditorPage, ShowsAndExportsCapturesWithTheEnginesCodecWhereTheNativeOneIsMissing)
{
    expect_scenario_passes("withoutNativeCodec");
}

// A desktop with scaled text does not zoom the editor: a drag selects, labels and exports the
// same pixels as at scale 1.
TEST(EditorPage, SelectsAndExportsTheSamePixelsWhateverTheTextScale)
{
    for (double text_scale : { 1.25, 1.5, 2.0 }) {
        SCOPED_TRACE(testing::Message() << "text scale " << text_scale);
        expect_scenario_passes("selection", text_scale);
        expect_scenario_passes("exportGeometry", text_scale);
    }
}
