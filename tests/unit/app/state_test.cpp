/*
 * Checks the shared program State. It starts with only the given settings, its guarded values can
 * be replaced, copied and cleared, and its flags return their previous value on exchange.
 * Concurrent use neither tears a settings record nor lets two captures start.
 */
#include "app/state.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using quillmark::CaptureRecord;
using quillmark::Settings;

TEST(State, StartsWithTheLoadedSettingsAndNothingElse)
{
    quillmark::State state(Settings { "PageUp", "/shots", true, false });
    EXPECT_EQ(state.settings.copy(), (Settings { "PageUp", "/shots", true, false }));
    EXPECT_EQ(state.shortcut_status_text.copy(), "");
    EXPECT_EQ(state.current_capture.copy(), std::nullopt);
    EXPECT_FALSE(state.capturing.is_set());
    EXPECT_FALSE(state.listening.is_set());
}

TEST(State, ReplacesAndClearsValues)
{
    quillmark::State state(Settings {});
    state.current_capture.replace(CaptureRecord { "iVBO", -1920, 0, 3840, 1080 });
    EXPECT_EQ(state.current_capture.copy(), (CaptureRecord { "iVBO", -1920, 0, 3840, 1080 }));
    state.current_capture.clear();
    EXPECT_EQ(state.current_capture.copy(), std::nullopt);
}

TEST(State, FlagsAnswerTheirOldValueOnExchange)
{
    quillmark::State state(Settings {});
    EXPECT_FALSE(state.capturing.exchange(true));
    EXPECT_TRUE(state.capturing.exchange(true)); // a second start is refused
    EXPECT_TRUE(state.capturing.exchange(false));
    EXPECT_FALSE(state.capturing.is_set());
}

TEST(State, ReadersSeeOneWholeRecordWhileItIsReplaced)
{
    // In each record the hotkey equals the folder, and autostart is true only when those strings
    // are made of 'b', so a copy that mixes two records fails the check.
    quillmark::State state(
        Settings { std::string(1000, 'a'), std::string(1000, 'a'), false, false });
    Settings const other { std::string(1000, 'b'), std::string(1000, 'b'), true, true };
    std::vector<std::jthread> readers;
    std::atomic<int> mixed = 0;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            for (int j = 0; j < 2000; ++j) {
                auto copy = state.settings.copy();
                if (copy.hotkey != copy.folder || copy.autostart != (copy.hotkey[0] == 'b'))
                    ++mixed;
            }
        });
    }
    // The writer alternates between the two records while four readers copy concurrently.
    for (int j = 0; j < 2000; ++j)
        state.settings.replace(
            j % 2 ? other
                  : Settings { std::string(1000, 'a'), std::string(1000, 'a'), false, false });
    // Clearing the vector joins every reader thread before the count is read.
    readers.clear();
    EXPECT_EQ(mixed, 0);
}

TEST(State, OneOfManyConcurrentStartsWins)
{
    quillmark::State state(Settings {});
    std::atomic<int> started = 0;
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] {
                if (!state.capturing.exchange(true))
                    ++started;
            });
    }
    // exchange(true) returns false for exactly one caller, so only one start is counted.
    EXPECT_EQ(started, 1);
}
