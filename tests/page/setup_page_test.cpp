// The setup page in the real engine, in the setup program's own window: each test runs one
// scenario of scripts/setup_cases.js, which answers the held "setup_defaults" call itself.

#include "tests/page/page_host.h"

#include "embedded/page_test_pages.h"

#include <gtest/gtest.h>

namespace {

// Runs one scenario in the setup program's 460 by 400 window, in a child process started for the
// death test; the test passes only on exit code 0.
void expect_scenario_passes(std::string scenario, double text_scale = 1)
{
    // As in the settings tests, the child starts from a fresh run of the binary rather than a fork
    // of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // setup_defaults has a single hold answer, so the host never answers it; every other command
    // the page calls answers null.
    EXPECT_EXIT(page_test::run_page({ .pages = &page_test::pages,
                                      .program = page_test::Program::Setup,
                                      .window_label = "main",
                                      .width = 460,
                                      .height = 400,
                                      .scenario = std::move(scenario),
                                      .answers = { { "setup_defaults", { { { "hold", true } } } } },
                                      .text_scale = text_scale }),
                testing::ExitedWithCode(0), "");
}

} // namespace

TEST(SetupPage, ShowsTheMarkupUntilTheDefaultsArriveThenWalksTheStepsWithCounterAndBars)
{
    expect_scenario_passes("stepsAndCounter");
}

TEST(SetupPage, ChecksEachFolderOnItsOwnStepAndBrowsesFromTheUntrimmedText)
{
    expect_scenario_passes("folderPaths");
}

TEST(SetupPage, KeyPickerTakesKeysWithModifiersInTheFixedOrderAndIgnoresBareModifiers)
{
    expect_scenario_passes("keyPicker");
}

TEST(SetupPage, DisablesEverythingWhileInstallingShowsRefusalsAsTheyComeAndEndsOnTheDonePage)
{
    expect_scenario_passes("installAndDone");
}

TEST(SetupPage, WithRefusedDefaultsShowsTheRefusalAndOnlyClosing)
{
    expect_scenario_passes("refusedDefaults");
}

TEST(SetupPage, LaysOutTheCardFooterFieldsAndErrorBox)
{
    expect_scenario_passes("layout");
}

TEST(SetupPage, ShowsEveryStepWholeAndLaidOutAsAtScaleOneWhateverTheTextScale)
{
    // Four text scales, each in its own child run, with the trace naming the scale that failed.
    for (double text_scale : { 1.0, 1.25, 1.5, 2.0 }) {
        SCOPED_TRACE(testing::Message() << "text scale " << text_scale);
        expect_scenario_passes("wholeStepsAtTextScale", text_scale);
    }
}
