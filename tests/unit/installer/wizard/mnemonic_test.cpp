/*
 * Checks turning captions with & access-key marks into GTK mnemonic labels. A single & becomes _,
 * a doubled && stands for a literal &, a literal _ is doubled so it is not read as a mark, and an
 * & at the very end still becomes _.
 */
#include "installer/wizard/mnemonic.h"

#include <gtest/gtest.h>

namespace installer::wizard {

TEST(Mnemonic, WritesTheAccessKeyAsGtkDoes)
{
    struct Case {
        std::string_view caption, label;
    };
    constexpr Case cases[] = {
        { "< &Назад", "< _Назад" },      { "&Далее >", "_Далее >" },
        { "Уд&алить", "Уд_алить" },      { "О&бзор ...", "О_бзор ..." },
        { "Отмена", "Отмена" },          { "Tom && Jerry", "Tom & Jerry" },
        { "snake_case", "snake__case" }, { "end&", "end_" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(mnemonic_label(c.caption), c.label);
    }
}

} // namespace installer::wizard
