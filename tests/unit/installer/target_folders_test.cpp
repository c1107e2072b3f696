#include "installer/target_folders.h"

#include "tests/support/scoped_current_folder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(TargetFolders, TakeNoFolderInThePrivatePlaceByAnyName)
{
    test::TempDir dir;
    auto const base = std::filesystem::canonical(dir.path()).string();
    auto const place = base + "/quillmark-elevated-AbC123";
    std::filesystem::create_directories(place + "/.config");
    std::filesystem::create_directory_symlink(place, dir / "to-place");
    installer::TargetFolders const folders(place);
    struct Case {
        std::string folder;
        bool install;
        bool screenshots;
    };
    Case const cases[] = {
        { place, false, false },
        { place + "/Quillmark", false, false },
        { place + "/.config/../Quillmark", false, false },
        { base + "/to-place/Quillmark", false, false },
        { base + "/quillmark-elevated-AbC1234", true, true },
        { base + "/Quillmark", true, true },
        { "/opt/Quillmark", true, true },
        // The screenshots page asks for a text only; the install folder is one of its own.
        { "/", false, true },
        { "Shots", false, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(folders.takes_install_folder(c.folder), c.install);
        EXPECT_EQ(folders.takes_screenshots_folder(c.folder), c.screenshots);
    }
    // A run without a private place takes what the folder rule takes.
    installer::TargetFolders const own;
    EXPECT_TRUE(own.takes_install_folder(place + "/Quillmark"));
    EXPECT_FALSE(own.takes_install_folder("/proc/self/root"));
    // Nor a folder in the kernel's places: the folder of whichever program follows the path.
    test::ScopedCurrentFolder started_here(dir.path());
    std::filesystem::create_directory_symlink("/proc/self/cwd", dir / "to-cwd");
    for (auto const& folder : { std::string("/proc/self/cwd"), base + "/to-cwd" }) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(own.takes_install_folder(folder));
        EXPECT_FALSE(folders.takes_install_folder(folder));
    }
}
