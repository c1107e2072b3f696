/*
 * Checks the page shown when an earlier installation is found. previous_texts picks the page text,
 * the two choice captions and the subtitle from the version and comparison in a
 * PreviousInstallation. uninstalls_first uses the same record, the selected choice and update mode
 * to decide whether the old installation is removed before installing. The helper earlier builds
 * each record.
 */
#include "installer/wizard/previous_page.h"

#include <gtest/gtest.h>

namespace installer::wizard {

// is_msi defaults to false, so only the cases that pass it exercise the other entry kind.
static PreviousInstallation earlier(std::string version, std::optional<int> comparison,
                                    bool is_msi = false)
{
    PreviousInstallation previous;
    previous.is_msi = is_msi;
    previous.installed_version = std::move(version);
    previous.comparison = comparison;
    return previous;
}

TEST(PreviousPage, ChoosesTextsByHowTheVersionsCompare)
{
    struct Case {
        std::string_view version;
        int comparison;
        PreviousTexts texts;
    };
    // Comparison 0 gives the same-version texts, 1 the earlier-version ones and -1 the
    // newer-version ones. With comparison 1 and no version text, the unknown-version opening is
    // used instead.
    Case const cases[] = {
        { "2.1.0", 0,
          { "Quillmark 2.1.0 уже установлен. Выберите действие, которое вы хотите выполнить и "
            "нажмите Далее для продолжения.",
            "Добавить/Переустановить компоненты", "Удалить Quillmark",
            "Выберите действие, которое вы хотите выполнить." } },
        { "2.0.3", 1,
          { "Более ранняя версия Quillmark уже установлена в вашей системе. Рекомендуется удалить "
            "текущую версию перед установкой. Выберите действие, которое вы хотите выполнить и "
            "нажмите Далее для продолжения.",
            "Удалить перед установкой", "Не удалять",
            "Выберите, как вы хотите установить Quillmark." } },
        { "", 1,
          { "Неизвестная версия Quillmark уже установлена в вашей системе. Рекомендуется удалить "
            "текущую версию перед установкой. Выберите действие, которое вы хотите выполнить и "
            "нажмите Далее для продолжения.",
            "Удалить перед установкой", "Не удалять",
            "Выберите, как вы хотите установить Quillmark." } },
        { "3.0.0", -1,
          { "Более новая версия Quillmark уже установлена! Не рекомендуется устанавливать более "
            "раннюю версию. Если вы действительно хотите установить эту версию, рекомендуется "
            "сначала удалить текущую. Выберите действие, которое вы хотите выполнить и нажмите "
            "Далее для продолжения.",
            "Удалить перед установкой", "Не удалять",
            "Выберите, как вы хотите установить Quillmark." } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.comparison));
        auto texts = previous_texts(earlier(std::string(c.version), c.comparison));
        // Every one of these comparisons must give texts. Each field is checked on its own so a
        // failure names the field.
        ASSERT_TRUE(texts);
        EXPECT_EQ(texts->text, c.texts.text);
        EXPECT_EQ(texts->first_choice, c.texts.first_choice);
        EXPECT_EQ(texts->second_choice, c.texts.second_choice);
        EXPECT_EQ(texts->subtitle, c.texts.subtitle);
    }
    // Without a comparison, or with one outside -1 to 1, no texts come back.
    EXPECT_FALSE(previous_texts(earlier("", std::nullopt)));
    EXPECT_FALSE(previous_texts(earlier("2", 2)));
}

TEST(PreviousPage, UninstallsFirstByTheChoiceTheModeAndTheEntryKind)
{
    struct Case {
        bool msi;
        int comparison;
        bool first_selected;
        bool update_mode;
        bool uninstalls;
    };
    // Columns: entry kind, comparison, whether the first choice is selected, update mode, and
    // whether uninstalling comes first.
    constexpr Case cases[] = {
        // An equal version: the second choice, "Удалить Quillmark", uninstalls.
        { false, 0, true, false, false },
        { false, 0, false, false, true },
        // Older or newer: the first choice, "Удалить перед установкой", uninstalls.
        { false, 1, true, false, true },
        { false, 1, false, false, false },
        { false, -1, true, false, true },
        { false, -1, false, false, false },
        // Update mode uninstalls nothing of the package's own.
        { false, 0, false, true, false },
        { false, 1, true, true, false },
        // An entry of the system's installer service always goes first, update mode or not.
        { true, 1, false, false, true },
        { true, 0, true, true, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "msi " << c.msi << " comparison " << c.comparison << " first "
                     << c.first_selected << " update " << c.update_mode);
        // The version text is fixed, so only the kind, the comparison, the choice and the mode
        // decide the result.
        auto const previous = earlier("2.0.3", c.comparison, c.msi);
        EXPECT_EQ(uninstalls_first(previous, c.first_selected, c.update_mode), c.uninstalls);
    }
}

} // namespace installer::wizard
