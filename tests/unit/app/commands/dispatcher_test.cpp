#include "app/commands/dispatcher.h"

#include "app/manifest/manifest.h"
#include "tests/unit/app/fake_app.h"

#include <gtest/gtest.h>

TEST(Dispatcher, AnswersTheManifestVersion)
{
    test::FakeApp app(quillmark::manifest::create_main_context());
    auto outcome = std::make_shared<test::CallOutcome>();
    auto call = test::make_call(app, "app_version", framework::Json::object(), outcome);
    EXPECT_TRUE(quillmark::invoke_handler(call));
    ASSERT_TRUE(outcome->answered);
    EXPECT_TRUE(outcome->ok);
    EXPECT_EQ(outcome->value, "2.1.0");
}

TEST(Dispatcher, LeavesNamesThatDoNotMatchExactlyToTheFramework)
{
    test::FakeApp app(quillmark::manifest::create_main_context());
    for (std::string name : { "App_version", "app_version ", "app-version", " app_version", "", "appversion" }) {
        SCOPED_TRACE(name);
        auto outcome = std::make_shared<test::CallOutcome>();
        auto call = test::make_call(app, name, framework::Json::object(), outcome);
        EXPECT_FALSE(quillmark::invoke_handler(call));
        EXPECT_FALSE(outcome->answered);
    }
}
