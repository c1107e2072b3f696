/*
 * event_delivery_script builds one call to window.__pageApiDeliver, with the event name and the
 * payload written as JSON literals.
 */
#include "framework/internal/event_delivery.h"

#include <gtest/gtest.h>

using framework::Json;
using framework::internal::event_delivery_script;

TEST(EventDelivery, WritesTheEventAndThePayloadAsLiterals)
{
    struct Case {
        std::string_view event;
        Json payload;
        std::string_view script;
    };
    // Quotes in the name or payload are escaped so they stay inside their string literal, and
    // Cyrillic text is kept as is. Object members keep the order given, and an invalid UTF-8 byte
    // comes out as a replacement character instead of failing.
    Case const cases[] = {
        { "capture-ready", nullptr, R"(window.__pageApiDeliver("capture-ready",null);)" },
        { "update-progress", 42, R"(window.__pageApiDeliver("update-progress",42);)" },
        { "app-error", "Не удалось захватить экран: \"x\");alert(1",
          R"(window.__pageApiDeliver("app-error","Не удалось захватить экран: \"x\");alert(1");)" },
        { "update-available", Json { { "version", "2.2.0" }, { "notes", "" } },
          R"(window.__pageApiDeliver("update-available",{"version":"2.2.0","notes":""});)" },
        { "odd\"name", "\xff", R"(window.__pageApiDeliver("odd\"name","�");)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(event_delivery_script(c.event, c.payload), c.script);
    }
}
