// The settings page in the real engine: each test runs one scenario of scripts/settings_cases.js.

#include "tests/page/page_host.h"

#include "embedded/page_test_pages.h"

#include <gtest/gtest.h>

namespace {

using framework::Json;

// Runs the settings page in the main program's 440 by 465 window and never returns, because
// run_page ends the process; it is therefore only called inside EXPECT_EXIT.
void run_settings(std::string scenario, std::string hotkey_status, double text_scale)
{
    // The stored settings that the "settings" command answers with while the page loads.
    Json const loaded = { { "hotkey", "Control+Shift+KeyS" },
                          { "folder", "/home/user/Shots" },
                          { "autostart", false },
                          { "telemetry", false } };
    // Each of the three load-time commands has one ok answer: the stored settings, the given
    // status text (empty unless a test passes one) and a fixed version string. Any other command
    // answers null.
    page_test::run_page({ .pages = &page_test::pages,
                          .window_label = "main",
                          .width = 440,
                          .height = 465,
                          .scenario = std::move(scenario),
                          .answers = { { "settings", { { { "ok", loaded } } } },
                                       { "shortcut_status", { { { "ok", hotkey_status } } } },
                                       { "app_version", { { { "ok", "2.1.0" } } } } },
                          .text_scale = text_scale });
}

// The page loads with the hotkey status text given, on a desktop with that text scale.
void expect_scenario_passes(std::string scenario, std::string hotkey_status = "",
                            double text_scale = 1)
{
    // The threadsafe style runs the death test by starting the test binary again for just this
    // test, so the page's engine starts in a fresh process instead of a fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes only when run_page exits with 0, meaning the driver reported and no check failed;
    // exit code 1 or 124 fails the test, and the empty pattern accepts any standard error.
    EXPECT_EXIT(run_settings(std::move(scenario), std::move(hotkey_status), text_scale),
                testing::ExitedWithCode(0), "");
}

} // namespace

TEST(SettingsPage, CapturesAHotkeyWithItsModifiersInTheFixedOrderAndShowsItShort)
{
    expect_scenario_passes("hotkeyCapture");
}

TEST(SettingsPage, KeepsCapturingOnBareModifiersAndUnknownKeysAndCancelsOnEscape)
{
    expect_scenario_passes("keysThatDoNotSave");
}

TEST(SettingsPage, DropsASaveWhileOneIsPendingAndRollsBackARefusedOne)
{
    expect_scenario_passes("singlePendingSave");
}

TEST(SettingsPage, ShowsTheStatusTextThatASuccessfulSaveLeft)
{
    expect_scenario_passes("saveNotice");
}

TEST(SettingsPage, ShowsAHotkeyThatDoesNotWorkUntilItWorksAgain)
{
    expect_scenario_passes("hotkeyStatus",
                           "Неподдерживаемая клавиша: Bogus. Доступна кнопка «Сделать скриншот».");
}

TEST(SettingsPage, ReadsTheSettingsAgainEachTimeTheWindowIsShown)
{
    expect_scenario_passes("readOnOpening");
}

TEST(SettingsPage, ShowsUpdatesInstallProgressAndFailuresInItsDialog)
{
    expect_scenario_passes("updateDialog");
}

TEST(SettingsPage, ShowsTheWholeCardLaidOutAsAtScaleOneWhateverTheTextScale)
{
    for (double text_scale : { 1.0, 1.25, 1.5, 2.0 }) {
        // Each scale runs in its own child process, and the trace names the scale when one of them
        // fails.
        SCOPED_TRACE(testing::Message() << "text scale " << text_scale);
        expect_scenario_passes("wholeCardAtTextScale", "", text_scale);
    }
}
