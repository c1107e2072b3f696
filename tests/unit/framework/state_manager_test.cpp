/*
 * Checks that the state manager gives back the very object registered for a type, on any thread,
 * and that registering a type twice or asking for an unregistered type dies with a VERIFY failure.
 */
#include "framework/state_manager.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Counter {
    int value = 0;
};
struct Name {
    std::string text;
};

} // namespace

TEST(StateManager, GivesEveryThreadTheOneRecordOfAType)
{
    framework::StateManager state;
    auto counter = std::make_shared<Counter>();
    state.manage(counter);
    state.manage(std::make_shared<Name>(Name { "main" }));

    EXPECT_EQ(&state.get<Counter>(), counter.get());
    EXPECT_EQ(state.get<Name>().text, "main");
    Counter* seen = nullptr;
    // Another thread sees the same address, so records are shared rather than kept per thread.
    std::thread([&] { seen = &state.get<Counter>(); }).join();
    EXPECT_EQ(seen, counter.get());
}

TEST(StateManagerDeathTest, ATypeManagedTwiceIsAProgrammingError)
{
    framework::StateManager state;
    state.manage(std::make_shared<Counter>());
    EXPECT_DEATH(state.manage(std::make_shared<Counter>()), "VERIFY");
}

TEST(StateManagerDeathTest, LookingUpAnUnmanagedTypeIsAProgrammingError)
{
    framework::StateManager state;
    state.manage(std::make_shared<Counter>());
    EXPECT_DEATH(state.get<Name>(), "VERIFY");
}
