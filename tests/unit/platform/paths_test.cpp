#include "platform/paths.h"

#include <gtest/gtest.h>

TEST(Paths, AbsoluteMeansALeadingSlash)
{
    for (std::string_view path : { "/", "/home/user", "//server" })
        EXPECT_TRUE(platform::is_absolute_path(path)) << path;
    for (std::string_view path : { "", "home", "./x", "~/x", "C:\\Shots", "\\\\server\\share" })
        EXPECT_FALSE(platform::is_absolute_path(path)) << path;
}

TEST(Paths, ASeparateFolderIsAFullPathBelowTheRootWithoutQuotesOrLineBreaks)
{
    struct Case {
        std::string_view path;
        bool separate;
    };
    constexpr Case cases[] = {
        { "/opt/Quillmark", true },
        { "/opt/Quillmark/", true },
        { "/opt/My Apps/Quillmark", true },
        { "/x", true },
        { "//srv", true },
        { "/opt//Quillmark", true },
        { "/opt/./Quillmark", true },
        { "/./opt", true },
        { "/opt/.", true },
        { "/.hidden", true },
        { "/...", true },
        { "/opt/..Quillmark", true },
        { "", false },
        { "/", false },
        { "//", false },
        { "/.", false },
        { "/./", false },
        { "/.//.", false },
        { "//././/", false },
        { "/..", false },
        { "/../opt", false },
        { "/opt/..", false },
        { "/opt/../Quillmark", false },
        { "/opt/Quillmark/../..", false },
        { "opt/Quillmark", false },
        { "./Quillmark", false },
        { "/opt/\"Q\"", false },
        { "/opt/a\nb", false },
        { "/opt/a\rb", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::is_separate_folder_path(c.path), c.separate);
    }
}

TEST(Paths, JoinsWithOneSlash)
{
    struct Case {
        std::string_view folder, name, joined;
    };
    constexpr Case cases[] = {
        { "/home/user", "Quillmark", "/home/user/Quillmark" },
        { "/home/user/", "Quillmark", "/home/user/Quillmark" },
        { "/", "tmp", "/tmp" },
        { "", "Quillmark", "Quillmark" },
        { ".", "Quillmark", "./Quillmark" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + std::string(c.name));
        EXPECT_EQ(platform::join_path(c.folder, c.name), c.joined);
    }
}

TEST(Paths, FindsTheExtensionOfTheLastComponent)
{
    struct Case {
        std::string_view path;
        std::optional<std::string_view> extension;
    };
    Case const cases[] = {
        { "shot.jpg", "jpg" },       { "/a/shot.JPG", "JPG" },  { "shot.jpg.png", "png" },
        { "..jpg", "jpg" },          { "shot.", "" },           { ".jpg", std::nullopt },
        { "/a/.jpg", std::nullopt }, { "shot", std::nullopt },  { "/a.b/shot", std::nullopt },
        { "..", std::nullopt },      { "/a/..", std::nullopt }, { ".", std::nullopt },
        { "", std::nullopt },        { "/a/shot.png/", "png" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::path_extension(c.path), c.extension);
    }
}

TEST(Paths, SplitsOffTheFolderAndReplacesTheName)
{
    struct Case {
        std::string_view path, parent, sibling;
    };
    constexpr Case cases[] = {
        { "/usr/bin/quillmark", "/usr/bin", "/usr/bin/hotkey.txt" },
        { "/quillmark", "/", "/hotkey.txt" },
        { "quillmark", "", "hotkey.txt" },
        { "bin/quillmark", "bin", "bin/hotkey.txt" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::parent_folder(c.path), c.parent);
        EXPECT_EQ(platform::with_file_name(c.path, "hotkey.txt"), c.sibling);
    }
}
