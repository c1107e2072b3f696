/*
 * Checks the install folder the wizard proposes. install_folder_from_browse adds the product
 * folder under a browsed folder, unless the last part of that folder already is the product name
 * in any letter case. normalized_install_folder trims trailing slashes.
 */
#include "installer/wizard/install_folder.h"

#include <gtest/gtest.h>

namespace installer::wizard {

TEST(InstallFolder, BrowsedFolderGetsTheProductFolderUnlessItIsOne)
{
    struct Case {
        std::string_view picked, folder;
    };
    // The name is matched whole and without regard to case: a folder whose name only begins with
    // the product name still gets it added, and a picked product folder keeps its trailing slash.
    constexpr Case cases[] = {
        { "/opt", "/opt/Quillmark" },
        { "/", "/Quillmark" },
        { "/home/anna/Programs", "/home/anna/Programs/Quillmark" },
        { "/opt/Quillmark", "/opt/Quillmark" },
        { "/opt/quillMARK", "/opt/quillMARK" },
        { "/opt/Quillmark/", "/opt/Quillmark/" },
        { "/opt/My Apps", "/opt/My Apps/Quillmark" },
        { "/opt/Quillmark2", "/opt/Quillmark2/Quillmark" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.picked);
        EXPECT_EQ(install_folder_from_browse(c.picked), c.folder);
    }
}

TEST(InstallFolder, DropsTrailingSlashes)
{
    // All trailing slashes go, not just one, while the root alone keeps its slash.
    EXPECT_EQ(normalized_install_folder("/opt/Quillmark//"), "/opt/Quillmark");
    EXPECT_EQ(normalized_install_folder("/opt/Quillmark"), "/opt/Quillmark");
    EXPECT_EQ(normalized_install_folder("/"), "/");
}

} // namespace installer::wizard
