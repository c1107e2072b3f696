#include "tests/support/wait_for_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace test {

std::string wait_for_file(std::filesystem::path const& path, std::chrono::seconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(path)) << path << " did not appear in time";
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace test
