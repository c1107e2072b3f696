/*
 * Calls copy_image from the editor window with bad data arguments and checks that each is answered
 * at once with an error whose text matches the expected one, so no case reaches the clipboard. The
 * cases go from a missing or non-string argument, through empty and malformed text and a refused
 * format, to a text of 200,000,001 characters.
 */
#include "app/clipboard_copy.h"

#include "app/commands/dispatcher.h"
#include "tests/unit/app/program_app.h"

#include <gtest/gtest.h>

// The clipboard itself needs the desktop's main loop; these cases end before it is reached.
TEST(CopyImageCommand, RejectsBadImageTextsWithTheirTextBeforeTheClipboard)
{
    test::ProgramApp app;
    struct Case {
        framework::Json arguments;
        std::string error;
    };
    Case const cases[] = {
        { framework::Json::object(), framework::missing_argument_text("copy_image", "data") },
        { { { "data", 7 } },
          framework::invalid_argument_text("copy_image", "data",
                                           "type must be string, but is number") },
        { { { "data", "" } }, "The image format could not be determined" },
        { { { "data", "iVBORw0KGgo" } }, "Invalid padding" },
        { { { "data", "R0lGODlhAQABAAAAACw=" } }, "The image format Gif is not supported" },
        { { { "data", std::string(200'000'001, 'A') } }, "Снимок слишком большой" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.error);
        auto outcome = std::make_shared<test::CallOutcome>();
        auto invocation = test::make_call(app, "copy_image", c.arguments, outcome, "editor");
        // True here only means the command was recognised; whether and how it answered is read
        // from the shared outcome.
        EXPECT_TRUE(quillmark::invoke_handler(invocation));
        ASSERT_TRUE(outcome->answered);
        EXPECT_FALSE(outcome->ok);
        EXPECT_EQ(outcome->value, c.error);
    }
}
