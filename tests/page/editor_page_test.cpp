// The capture editor in the real engine: each test runs one scenario of scripts/editor_cases.js,
// in a 640 x 480 window showing 960 x 720 captures.

#include "tests/page/page_host.h"

#include "embedded/page_test_pages.h"

#include <gtest/gtest.h>

namespace {

void expect_scenario_passes(std::string scenario)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(page_test::run_page({ .pages = &page_test::pages,
                                      .window_label = "editor",
                                      .width = 640,
                                      .height = 480,
                                      .scenario = std::move(scenario) }),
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
