#include "platform/paths.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

TEST(Paths, AbsoluteMeansALeadingSlash)
{
    for (std::string_view path : { "/", "/home/user", "//server" })
        EXPECT_TRUE(platform::is_absolute_path(path)) << path;
    for (std::string_view path : { "", "home", "./x", "~/x", "C:\\Shots", "\\\\server\\share" })
        EXPECT_FALSE(platform::is_absolute_path(path)) << path;
}

TEST(Paths, ASeparateFolderIsAFullPathBelowTheRootWithoutQuotesOrControlCharacters)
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
        { std::string_view("/\0opt", 5), false },
        { std::string_view("/opt/Quillmark\0", 15), false },
        { "/opt/a\tb", false },
        { "/opt/\x01", false },
        { "/opt/\x1f", false },
        { "/opt/a\177b", false },
        { "/opt/a\u0085b", false },
        { "/opt/a\u009fb", false },
        { "/opt/\u00a0", true },
        { "/opt/Новая папка", true },
        { "/opt/\xc2", true },
        { "/opt/\x80\xff", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::is_separate_folder_path(c.path), c.separate);
    }
}

TEST(Paths, ResolvesTheLinksOfThePartThatExistsAndFollowsTheRestAsItWillBeMade)
{
    test::TempDir dir;
    auto const base = std::filesystem::canonical(dir.path()).string();
    std::filesystem::create_directories(dir / "real/inner");
    std::filesystem::create_directory_symlink(base + "/real", dir / "link");
    std::filesystem::create_directory_symlink("/", dir / "root");
    std::filesystem::create_directory_symlink("real/inner", dir / "relative");
    struct Case {
        std::string path;
        std::string resolved;
    };
    Case const cases[] = {
        { base + "/real", base + "/real" },
        { base + "/link", base + "/real" },
        { base + "/link/inner/", base + "/real/inner" },
        { base + "/link/new/deeper", base + "/real/new/deeper" },
        { base + "/relative/new", base + "/real/inner/new" },
        { base + "/link/./new//x/.", base + "/real/new/x" },
        { base + "/link/inner/..", base + "/real" },
        { base + "/link/new/../other", base + "/real/other" },
        { base + "/missing/../link/x", base + "/real/x" },
        { base + "/root", "/" },
        { base + "/root/.", "/" },
        { base + "/root/opt/new", "/opt/new" },
        { "/proc/self/root", "/" },
        { "/proc/self/root/new-folder", "/new-folder" },
        { "/", "/" },
        { "/new/..", "/" },
        { "relative/path", "relative/path" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::resolved_path(c.path), c.resolved);
    }
}

TEST(Paths, ASeparateFolderLeadsToAFolderBelowTheRootAlsoThroughLinks)
{
    test::TempDir dir;
    auto const base = std::filesystem::canonical(dir.path()).string();
    std::filesystem::create_directory_symlink("/", dir / "root");
    std::filesystem::create_directory_symlink("/proc/self/root", dir / "root-again");
    struct Case {
        std::string path;
        bool separate;
    };
    Case const cases[] = {
        { "/proc/self/root", false },
        { "/proc/self/root/", false },
        { "/proc/self/root/.", false },
        { base + "/root", false },
        { base + "/root-again/./", false },
        { "/proc/self/root/opt/Quillmark", true },
        { base + "/root/new", true },
        { base + "/missing", true },
        { "/opt/Quillmark", true },
        { "/", false },
        { "/opt/..", false },
        { std::string("/\0opt", 5), false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::is_separate_folder(c.path), c.separate);
    }
}

TEST(Paths, AFolderHoldsWhatItsResolvedPathLiesBelow)
{
    test::TempDir dir;
    auto const base = std::filesystem::canonical(dir.path()).string();
    auto const place = base + "/place";
    std::filesystem::create_directories(place + "/inner");
    std::filesystem::create_directory_symlink(place, dir / "to-place");
    std::filesystem::create_directory_symlink(base, dir / "to-base");
    struct Case {
        std::string path;
        bool inside;
    };
    Case const cases[] = {
        { place, true },
        { place + "/", true },
        { place + "/inner", true },
        { place + "/new/folder", true },
        { base + "/to-place", true },
        { base + "/to-place/Quillmark", true },
        { base + "/to-base/place/x", true },
        { base + "/other/../place/x", true },
        { base + "/other/../to-place/x", true },
        { base + "/place/../place", true },
        { base + "/placed", false },
        { base + "/place/..", false },
        { base, false },
        { "/opt/Quillmark", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::lies_in_folder(c.path, place), c.inside);
    }
    EXPECT_FALSE(platform::lies_in_folder(place, ""));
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
