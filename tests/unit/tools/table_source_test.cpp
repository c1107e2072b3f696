/*
 * Checks string_view_literal on plain, quoted, non-ASCII and trigraph-forming bytes. Also checks
 * that table_sources wraps the declaration and definition of a qualified symbol in its namespaces
 * and refuses symbols that are not C++ names.
 */
#include "tools/table_source.h"

#include <gtest/gtest.h>

TEST(StringViewLiteral, EscapesEverythingButPlainCharacters)
{
    struct Case {
        std::string_view bytes, literal;
    };
    constexpr Case cases[] = {
        { "/index.html", R"(std::string_view { "/index.html", 11 })" },
        { "'sha256-a+b/c='", R"(std::string_view { "'sha256-a+b/c='", 15 })" },
        { "/a\"b\\c\n1", R"(std::string_view { "/a\042b\134c\0121", 8 })" },
        { "/caf\xc3\xa9", R"(std::string_view { "/caf\303\251", 6 })" },
        { "?\?=", R"(std::string_view { "\077\077=", 3 })" }, // No trigraph warning in the output.
        { "", R"(std::string_view { "", 0 })" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(tools::string_view_literal(c.bytes), c.literal);
    }
}

TEST(TableSources, DeclaresTheSymbolInItsNamespaces)
{
    // An empty layout is enough, since only the namespace and include lines are checked.
    tools::TableLayout const layout {};
    auto const sources = tools::table_sources(layout, "app::embedded::pages", "embedded/pages.h");
    ASSERT_TRUE(sources.has_value()) << sources.error();
    EXPECT_NE(
        sources->header.find(
            "namespace app::embedded {\n\nextern framework::EmbeddedPageTable const pages;\n"),
        std::string::npos);
    EXPECT_NE(sources->source.find("#include \"embedded/pages.h\"\n"), std::string::npos);
    EXPECT_NE(sources->source.find("constinit framework::EmbeddedPageTable const pages {"),
              std::string::npos);
}

TEST(TableSources, RefusesASymbolThatIsNotACppName)
{
    // Each symbol has an empty part, a part starting with a digit, or a character not allowed in a
    // name, such as a space or a dash.
    for (std::string_view symbol : { "", "1pages", "app::", "::pages", "app:::pages", "my pages",
                                     "app::1x", "pages-table" }) {
        SCOPED_TRACE(symbol);
        auto const sources = tools::table_sources({}, symbol, "embedded/pages.h");
        ASSERT_FALSE(sources.has_value());
        EXPECT_EQ(sources.error(), "not a C++ name: " + std::string(symbol));
    }
}
