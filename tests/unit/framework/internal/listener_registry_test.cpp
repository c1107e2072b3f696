/*
 * ListenerRegistry tracks listener ids per event. An event counts as listened to while any added
 * id for it remains, and clear empties it for a new document.
 */
#include "framework/internal/listener_registry.h"

#include <gtest/gtest.h>

using framework::internal::ListenerRegistry;

TEST(ListenerRegistry, AnEventIsListenedToWhileOneOfItsListenersRemains)
{
    ListenerRegistry registry;
    EXPECT_FALSE(registry.listens_to("capture-ready"));
    registry.add("capture-ready", 1);
    registry.add("capture-ready", 2);
    registry.add("app-error", 3);
    registry.remove("capture-ready", 1);
    EXPECT_TRUE(registry.listens_to("capture-ready"));
    registry.remove("capture-ready", 2);
    EXPECT_FALSE(registry.listens_to("capture-ready"));
    EXPECT_TRUE(registry.listens_to("app-error"));
    // Removing an unknown event, or an id never added, changes nothing and keeps the other
    // listeners.
    registry.remove("never-added", 9);
    registry.remove("app-error", 4);
    EXPECT_TRUE(registry.listens_to("app-error"));
}

TEST(ListenerRegistry, ANewDocumentStartsWithoutListeners)
{
    ListenerRegistry registry;
    registry.add("settings-opened", 1);
    registry.clear();
    EXPECT_FALSE(registry.listens_to("settings-opened"));
}
