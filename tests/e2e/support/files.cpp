/*
 * Waits for a non-empty regular file to appear in a folder, for programs that write output under a
 * name the test does not know in advance.
 */
#include "tests/e2e/support/files.h"

#include "tests/support/poll_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace e2e {

std::optional<std::filesystem::path> wait_for_file_in(std::filesystem::path const& folder,
                                                      std::chrono::milliseconds limit)
{
    std::optional<std::filesystem::path> found;
    auto look = [&] {
        // The error_code overloads keep a missing folder, or a file removed mid-scan, from
        // throwing; such entries simply count as absent on that poll.
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (auto const& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file(error) && entry.file_size(error) > 0)
                files.push_back(entry.path());
        if (files.empty())
            return false;
        // When several files qualify, the lexicographically smallest path is chosen, so the result
        // does not depend on directory order.
        found = *std::ranges::min_element(files);
        return true;
    };
    // On timeout the test fails, and found is still returned as nullopt.
    if (!test::poll_until(look, limit))
        ADD_FAILURE() << "no file appeared in " << folder << " within " << limit.count() << " ms";
    return found;
}

} // namespace e2e
