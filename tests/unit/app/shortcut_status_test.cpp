/*
 * Checks how ShortcutStatusText answers shortcut_status calls. Calls that arrive before the
 * start-up shortcut registration has reported are held, and all of them are answered once
 * set_startup_failure runs. Later calls are answered at once with the current text, which a save
 * can replace or clear.
 */
#include "app/shortcut_status.h"

#include "tests/unit/app/fake_app.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

constexpr auto failure = "Неподдерживаемая клавиша: Bogus. Доступна кнопка «Сделать скриншот».";

// Makes a shortcut_status call with an empty object and hands it to the status; the shared outcome
// records whether and how the call was answered.
std::shared_ptr<test::CallOutcome> ask(test::FakeApp& app, quillmark::ShortcutStatusText& status)
{
    auto outcome = std::make_shared<test::CallOutcome>();
    status.answer(test::make_call(app, "shortcut_status", framework::Json::object(), outcome));
    return outcome;
}

} // namespace

TEST(ShortcutStatusText, AQuestionBeforeTheStartUpRegistrationIsAnsweredOnceItHasRun)
{
    test::FakeApp app;
    quillmark::ShortcutStatusText status;
    auto first = ask(app, status);
    auto second = ask(app, status);
    // Neither call is answered yet, because no start-up result exists.
    EXPECT_FALSE(first->answered);
    EXPECT_FALSE(second->answered);

    status.set_startup_failure(failure);
    for (auto const& outcome : { first, second }) {
        ASSERT_TRUE(outcome->answered);
        EXPECT_TRUE(outcome->ok);
        EXPECT_EQ(outcome->value, failure);
    }
}

TEST(ShortcutStatusText, AfterTheStartUpRegistrationQuestionsAreAnsweredAtOnce)
{
    test::FakeApp app;
    quillmark::ShortcutStatusText status;
    // Reports a start-up result first, so every case below is answered at once.
    status.set_startup_failure({});
    struct Case {
        char const* name;
        std::string startup_failure;
        std::optional<std::string> after_save;
        std::string answer;
    };
    constexpr auto notice = "Файл реестра /home/u/.config/quillmark/HKEY_CURRENT_USER.reg "
                            "был повреждён (строка 3: нет закрывающей кавычки). …";
    // An empty after-save text clears a start-up failure, and a non-empty one replaces it.
    Case const cases[] = { { "a start-up without failure", "", std::nullopt, "" },
                           { "a start-up failure", failure, std::nullopt, failure },
                           { "a start-up failure cleared by a save", failure, "", "" },
                           { "what a save had to repair", failure, notice, notice } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        status.set_startup_failure(c.startup_failure);
        if (c.after_save)
            status.set_after_save(*c.after_save);
        auto outcome = ask(app, status);
        ASSERT_TRUE(outcome->answered);
        EXPECT_EQ(outcome->value, c.answer);
        // The stored text matches what the call was answered with.
        EXPECT_EQ(status.copy(), c.answer);
    }
}
