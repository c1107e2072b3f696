/*
 * Both checks share the private-place test: the install folder must also pass
 * platform::is_separate_folder, while the screenshots folder only has to lie outside the private
 * place.
 */
#include "installer/target_folders.h"

#include "platform/paths.h"

namespace installer {

bool TargetFolders::takes_install_folder(std::string_view folder) const
{
    return platform::is_separate_folder(folder) && is_outside_private_place(folder);
}

bool TargetFolders::takes_screenshots_folder(std::string_view folder) const
{
    return is_outside_private_place(folder);
}

bool TargetFolders::is_outside_private_place(std::string_view folder) const
{
    return !platform::lies_in_folder(folder, m_private_place);
}

} // namespace installer
