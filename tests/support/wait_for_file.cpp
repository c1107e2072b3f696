#include "tests/support/wait_for_file.h"

#include "tests/support/file_bytes.h"
#include "tests/support/poll_until.h"

#include <gtest/gtest.h>

namespace test {

// Checks every 10 ms. A timeout is only recorded with EXPECT, so the file is still read and the
// test goes on.
std::string wait_for_file(std::filesystem::path const& path, std::chrono::seconds limit)
{
    bool appeared = poll_until([&] { return std::filesystem::exists(path); }, limit,
                               std::chrono::milliseconds(10));
    EXPECT_TRUE(appeared) << path << " did not appear in time";
    return file_bytes(path);
}

} // namespace test
