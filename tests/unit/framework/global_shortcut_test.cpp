/*
 * parse_shortcut keeps the text as given, takes its chord from parse_hotkey, and passes that
 * parser's refusal text through unchanged.
 */
#include "framework/global_shortcut.h"

#include "framework/hotkey.h"

#include <gtest/gtest.h>

TEST(ParseShortcut, KeepsTheTextAndNamesTheKey)
{
    auto shortcut = framework::parse_shortcut("ctrl + shift + s");
    ASSERT_TRUE(shortcut.has_value()) << shortcut.error();
    EXPECT_EQ(shortcut->text, "ctrl + shift + s");
    EXPECT_EQ(shortcut->chord, framework::parse_hotkey("Control+Shift+KeyS").value());

    auto refused = framework::parse_shortcut("KeyS+Control");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), framework::parse_hotkey("KeyS+Control").error());
}
