#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace installer {

// Which folders a run takes as the install folder and as the screenshots folder, whichever way a
// folder comes in (the command line, the registry, a page, its folder dialog). An elevated run
// keeps the files of GTK and of the desktop's settings in a private place that goes when the run
// ends (ElevatedSession): no folder in that place is taken, for it would be gone, and its path
// free for anybody to make, once the run is over.
class TargetFolders {
  public:
    // private_place: the run's private place with its links resolved; empty when it has none.
    explicit TargetFolders(std::string private_place = {})
        : m_private_place(std::move(private_place))
    {
    }

    // A folder of its own (platform::is_separate_folder) outside the private place.
    bool takes_install_folder(std::string_view folder) const;
    // Any folder outside the private place: the screenshots page itself asks only for a text.
    bool takes_screenshots_folder(std::string_view folder) const;

  private:
    bool is_outside_private_place(std::string_view folder) const;

    std::string m_private_place;
};

} // namespace installer
